// The HTML a message frame shows, from a body's source HTML: sanitised, links
// cleaned, trackers removed, colours adapted to a dark theme, pictures relayed
// and wrapped in zoom links. Pure: the caller passes the switches it reads.
import { adaptTextColours, hasDesignedBackground } from "./darkColours";
import { cleanLinksInHtml } from "./linkCleaning";
import { relayHtml } from "./relay";
import { hasRemoteImages, sanitizeEmailHtml } from "./sanitize";
import { removeTrackerImages, type BlockedTracker } from "./trackers";
import { wrapImagesInZoomLinks } from "./zoomLinks";

export interface BodyPipelineOptions {
  messageId: string;
  cleanLinks: boolean;
  blockTrackers: boolean;
  dark: boolean;
  // From the remote-images rule.
  showRemote: boolean;
  relayed: boolean;
}

export interface PreparedBody {
  // The HTML for the framed document.
  html: string;
  blocked: BlockedTracker[];
  // A dark theme shows this body unchanged on its own light palette.
  designed: boolean;
  // The body asks for remote pictures (decides the "Load images" bar).
  remoteImages: boolean;
}

export function prepareBodyHtml(source: string, options: BodyPipelineOptions): PreparedBody {
  let html = sanitizeEmailHtml(source);
  if (options.cleanLinks) html = cleanLinksInHtml(html);
  let blocked: BlockedTracker[] = [];
  if (options.blockTrackers) ({ html, blocked } = removeTrackerImages(html));
  const designed = options.dark && hasDesignedBackground(html);
  if (options.dark && !designed) html = adaptTextColours(html);
  const remoteImages = hasRemoteImages(html);
  if (options.relayed) html = relayHtml(html);
  html = wrapImagesInZoomLinks(html, options.messageId, options.showRemote);
  return { html, blocked, designed, remoteImages };
}
