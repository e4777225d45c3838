// The help texts of the privacy rows: each describes the state in force, so it
// follows the switches and whether the image relay answers.

export interface PrivacyState {
  remoteImages: boolean;
  relayWanted: boolean;
  // The relay is configured and its last check answered up.
  relayUp: boolean;
}

// Images go through the relay only when all three hold.
export function imagesRelayed(s: PrivacyState): boolean {
  return s.remoteImages && s.relayWanted && s.relayUp;
}

export function remoteImagesHelp(s: PrivacyState): string {
  if (!s.remoteImages) return "Images stay blocked until you click Load images on a message, so tracking pixels stay silent.";
  return imagesRelayed(s)
    ? "Images load as each message opens. Senders can see when, but not your IP address."
    : "Images load as each message opens. Senders can see when and from which IP address.";
}

export function blockTrackersHelp(on: boolean): string {
  return on
    ? "Quillpost removes tracking pixels before an email loads. A shield beside the date shows how many it removed."
    : "Tracking pixels load whenever remote images do, and tell senders when you open an email.";
}

export function cleanLinksHelp(on: boolean): string {
  return on
    ? "Quillpost removes tracking tags such as utm_source and fbclid from links in an email. A link that goes through the sender's click counter can't be cleaned."
    : "Links keep their tracking tags, which tell a site the email and campaign you came from.";
}

export function relayHelp(s: PrivacyState): string {
  if (!s.relayWanted) return "Images load straight from each sender.";
  if (!s.relayUp)
    return "Quillpost's image relay isn't answering, so images stay blocked. Load images on a message loads them straight from the sender.";
  return s.remoteImages
    ? "Senders can't see your IP address when images load."
    : "Senders can't see your IP address when you click Load images on a message.";
}

export const quoteImagesHelp =
  "Pictures pasted into the original, like a screenshot, go along with your reply or forward. Newsletter images and signature logos stay out.";

// The host of the pick-a-time address, or the address itself when it does not parse.
export function offeredTimesHelp(pickBase: string): string {
  let host = pickBase;
  try {
    host = new URL(pickBase).host;
  } catch {
    // shown as configured
  }
  return (
    `Inserting times sends the title, your name and the times to Quillpost's server in the EU (${host}). ` +
    "It gets the address of whoever picks, and deletes it when you book or turn down the pick, or when that time starts. " +
    "Backups can keep it for 30 more days."
  );
}
