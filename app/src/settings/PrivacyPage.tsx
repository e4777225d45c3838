// The Privacy page: the reader's privacy switches, each with help that
// describes the state in force, and what leaves the computer for the image
// relay and for offered times.
import { pickBaseUrl } from "../calendar/pickTime";
import {
  setBlockTrackers,
  setCleanLinks,
  setImageRelay,
  setRemoteImages,
  useBlockTrackers,
  useCleanLinks,
  useImageRelay,
  useRemoteImages,
} from "../reader/privacyPrefs";
import { setQuoteImages, useQuoteImages } from "../reader/quoting";
import { relayOrigin } from "../reader/relay";
import { Card, Row, SettingSwitch } from "./blocks";
import {
  blockTrackersHelp,
  cleanLinksHelp,
  offeredTimesHelp,
  quoteImagesHelp,
  relayHelp,
  remoteImagesHelp,
  type PrivacyState,
} from "./privacyHelp";

export function QuoteImagesRow() {
  const on = useQuoteImages();
  return (
    <Row
      label="Include images in quoted replies"
      help={quoteImagesHelp}
      control={<SettingSwitch checked={on} onChange={setQuoteImages} label="Include images in quoted replies" />}
    />
  );
}

export interface PrivacyPageProps {
  // Whether the image relay answered its last check (Settings watch it while open).
  relayAvailable: boolean;
  // Build settings, given for tests.
  relayConfigured?: boolean;
  pickBase?: string;
}

export function PrivacyPage({ relayAvailable, relayConfigured = relayOrigin !== "", pickBase = pickBaseUrl }: PrivacyPageProps) {
  const remoteImages = useRemoteImages();
  const relayWanted = useImageRelay();
  const trackers = useBlockTrackers();
  const cleanLinks = useCleanLinks();
  const state: PrivacyState = { remoteImages, relayWanted, relayUp: relayConfigured && relayAvailable };
  return (
    <Card>
      <Row
        label="Load remote images"
        help={remoteImagesHelp(state)}
        control={<SettingSwitch checked={remoteImages} onChange={setRemoteImages} label="Load remote images" />}
      />
      <Row
        label="Block trackers"
        help={blockTrackersHelp(trackers)}
        control={<SettingSwitch checked={trackers} onChange={setBlockTrackers} label="Block trackers" />}
      />
      <Row
        label="Clean links"
        help={cleanLinksHelp(cleanLinks)}
        control={<SettingSwitch checked={cleanLinks} onChange={setCleanLinks} label="Clean links" />}
      />
      {relayConfigured && (
        <Row
          label="Hide your IP address"
          help={relayHelp(state)}
          control={<SettingSwitch checked={relayWanted} onChange={setImageRelay} label="Hide your IP address" />}
        />
      )}
      <QuoteImagesRow />
      {pickBase !== "" && <Row label="Offered times" help={offeredTimesHelp(pickBase)} />}
    </Card>
  );
}
