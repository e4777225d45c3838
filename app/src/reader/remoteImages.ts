// Whether a message body's remote pictures load, load through the relay, or
// stay blocked behind the "Load images" bar.
import { relayOrigin, useRelayAvailable } from "./relay";
import { useImageRelay, useRemoteImages } from "./privacyPrefs";

export interface RemoteImageInputs {
  // The remote-images preference.
  remoteImages: boolean;
  // The view never loads pictures by itself (the Spam folder).
  blockImages: boolean;
  // The relay preference.
  relayEnabled: boolean;
  // `useRelayAvailable`.
  relayAvailable: boolean;
  // The user pressed "Load images" on this body.
  loadAnyway: boolean;
  // A relay is built in (`relayOrigin` is not empty).
  relayConfigured?: boolean;
}

export interface RemoteImageRule {
  relayDown: boolean;
  showRemote: boolean;
  relayed: boolean;
  // Whether the relay is configured, switched on and answering.
  relayUp: boolean;
}

export function remoteImageRule(inputs: RemoteImageInputs): RemoteImageRule {
  const configured = inputs.relayConfigured ?? relayOrigin !== "";
  const relayDown = configured && inputs.relayEnabled && !inputs.relayAvailable;
  const showRemote = (inputs.remoteImages && !inputs.blockImages && !relayDown) || inputs.loadAnyway;
  const relayUp = configured && inputs.relayEnabled && inputs.relayAvailable;
  return { relayDown, showRemote, relayed: showRemote && relayUp, relayUp };
}

// The text of the bar over a body whose remote pictures are blocked.
export function blockedImagesText(rule: RemoteImageRule): string {
  const text = "Remote images are blocked to protect your privacy.";
  if (rule.relayUp) return text + " Loading them keeps your IP address hidden.";
  if (rule.relayDown) return text + " The image relay isn't answering, so loading them shows senders your IP address.";
  return text;
}

// The rule with the current preferences and relay status.
export function useRemoteImageRule(blockImages: boolean, loadAnyway: boolean): RemoteImageRule {
  const remoteImages = useRemoteImages();
  const relayEnabled = useImageRelay();
  const relayAvailable = useRelayAvailable();
  return remoteImageRule({ remoteImages, blockImages, relayEnabled, relayAvailable, loadAnyway });
}
