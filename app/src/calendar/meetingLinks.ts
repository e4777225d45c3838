// Online-meeting links: which service a link belongs to, by its host.

// The host of a URL without one leading "www."; the text itself when it is no URL.
export function displayHost(text: string): string {
  try {
    return new URL(text).hostname.replace(/^www\./, "");
  } catch {
    return text;
  }
}

const googleMeetHost = "meet.google.com";

// Tested in this order; a host matches a domain or any of its subdomains.
const providers: readonly { name: string; domains: readonly string[] }[] = [
  { name: "Google Meet", domains: [googleMeetHost] },
  { name: "Zoom", domains: ["zoom.us", "zoom.com"] },
  { name: "Teams", domains: ["teams.microsoft.com", "teams.live.com"] },
  { name: "Webex", domains: ["webex.com"] },
  { name: "FaceTime", domains: ["facetime.apple.com"] },
];

function onDomain(host: string, domain: string): boolean {
  return host === domain || host.endsWith("." + domain);
}

// The service's name for "Join …"; else the link's host.
export function meetingProvider(url: string): string {
  const host = displayHost(url).toLowerCase();
  return providers.find((p) => p.domains.some((d) => onDomain(host, d)))?.name ?? displayHost(url);
}

// A link on Google Meet's own host (not a subdomain, not its "www." form).
export function isGoogleMeetLink(url: string | null | undefined): boolean {
  if (!url) return false;
  try {
    return new URL(url).hostname.toLowerCase() === googleMeetHost;
  } catch {
    return false;
  }
}
