// Tracking pictures: the services' open pixels and pictures too small or too
// hidden to be meant for the reader.
import { parseHtmlFragment } from "./htmlDocument";

export interface TrackerRow {
  name: string;
  // Tested on the lower-cased host name of the picture's address.
  host?: (host: string) => boolean;
  // Tested on the address's path.
  path?: (path: string) => boolean;
}

// The service's domain itself or any name under it.
const domain =
  (...names: string[]) =>
  (host: string) =>
    names.some((name) => host === name || host.endsWith("." + name));
const domainMatching = (pattern: RegExp) => (host: string) =>
  host.split(".").some((_, i, labels) => pattern.test(labels.slice(i).join(".")));
const exact =
  (...names: string[]) =>
  (host: string) =>
    names.includes(host);
const begins =
  (...prefixes: string[]) =>
  (path: string) =>
    prefixes.some((p) => path.startsWith(p));
const is =
  (...paths: string[]) =>
  (path: string) =>
    paths.includes(path);

export const trackerTable: readonly TrackerRow[] = [
  { name: "Mailchimp", host: domain("list-manage.com"), path: begins("/track/open") },
  { name: "Mailchimp", host: domain("mandrillapp.com"), path: begins("/track/open") },
  { name: "SendGrid", path: is("/wf/open") },
  { name: "HubSpot", host: exact("t.hubspotemail.net", "t.hubspotfree.net") },
  { name: "HubSpot", host: domain("hubspotlinks.com") },
  { name: "Salesforce", host: domain("exct.net"), path: (p) => p.toLowerCase().startsWith("/open.aspx") },
  { name: "Klaviyo", host: exact("trk.klaviyo.com") },
  { name: "Customer.io", host: exact("track.customer.io"), path: begins("/e/o/") },
  { name: "Postmark", host: domain("pstmrk.it") },
  { name: "Mailjet", host: domain("mjt.lu"), path: begins("/oo/") },
  { name: "Campaign Monitor", host: domainMatching(/^(?:createsend\d*|cmail\d+)\.com$/), path: begins("/t/") },
  { name: "Brevo", host: domainMatching(/^(?:sendibt\d\.com|sendinblue\.com)$/) },
  { name: "Constant Contact", host: domain("rs6.net"), path: begins("/on.jsp") },
  { name: "Iterable", host: exact("links.iterable.com"), path: begins("/e/eo") },
  { name: "Substack", host: domain("substack.com"), path: begins("/o/") },
  { name: "Mailgun", host: domain("mailgun.org", "mailgun.net"), path: begins("/o/") },
  { name: "Amazon SES", host: domain("awstrack.me"), path: begins("/I0/") },
  { name: "SparkPost", host: domain("sparkpostmail.com"), path: begins("/q/") },
  { name: "Intercom", host: exact("via.intercom.io", "intercom-mail.com") },
  { name: "Superhuman", host: exact("r.superhuman.com") },
  { name: "Mixmax", host: exact("track.mixmax.com") },
  { name: "Yesware", host: exact("t.yesware.com") },
  { name: "Mailtrack", host: domain("mailtrack.io"), path: begins("/trace") },
  { name: "Streak", host: exact("mailfoogae.appspot.com") },
  { name: "Litmus", host: domain("emltrk.com") },
  { name: "CleverTap", host: domain("wzrkt.com"), path: is("/r") },
  { name: "Google Analytics", host: domain("google-analytics.com"), path: begins("/collect", "/r/collect", "/g/collect") },
  { name: "Facebook", host: domain("facebook.com"), path: is("/tr", "/tr/") },
  { name: "LinkedIn", host: domain("linkedin.com"), path: begins("/emimp/") },
  { name: "GitHub", host: domain("github.com"), path: begins("/notifications/beacon/") },
  { name: "Medium", host: domain("medium.com"), path: begins("/_/stat") },
];

export interface BlockedTracker {
  // The service, or null for a picture removed only because it is hidden.
  name: string | null;
}

export function trackerName(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return null;
  const host = parsed.hostname.toLowerCase();
  const row = trackerTable.find((r) => (!r.host || r.host(host)) && (!r.path || r.path(parsed.pathname)));
  return row ? row.name : null;
}

// A length in pixels: "2", "2px", "2.5px !important"; anything else is none.
function pixelLength(text: string | null | undefined): number | null {
  if (text == null) return null;
  const m = /^\s*(\d+(?:\.\d+)?)(?:px)?\s*(?:!important)?\s*$/i.exec(text);
  return m ? Number(m[1]) : null;
}

// The value of a declaration at the start of the style or after a ";", so
// "max-width" does not count as "width".
function declared(style: string, name: string): string | undefined {
  const m = new RegExp(`(?:^|;)${name}:([^;]*)`).exec(style);
  return m?.[1];
}

export function isHiddenImage(img: Element): boolean {
  const style = (img.getAttribute("style") ?? "").toLowerCase().replace(/\s+/g, "");
  if (
    style.includes("display:none") ||
    style.includes("visibility:hidden") ||
    /opacity:0(?![\d.])/.test(style) ||
    /max-(?:width|height):0(?![\d.])/.test(style)
  ) {
    return true;
  }
  const width = pixelLength(img.getAttribute("width")) ?? pixelLength(declared(style, "width"));
  const height = pixelLength(img.getAttribute("height")) ?? pixelLength(declared(style, "height"));
  return width !== null && height !== null && width <= 2 && height <= 2;
}

const anyImage = /<img\b/i;
const remoteSource = /^https?:/i;
// Browsers load " https://…" like "https://…"; the sanitiser keeps such a space.
const leadingUrlSpace = /^[\u0000-\u0020]+/;

export function removeTrackerImages(html: string): { html: string; blocked: BlockedTracker[] } {
  if (!html || !anyImage.test(html)) return { html, blocked: [] };
  const doc = parseHtmlFragment(html);
  const blocked: BlockedTracker[] = [];
  for (const img of Array.from(doc.querySelectorAll("img"))) {
    const src = (img.getAttribute("src") ?? "").replace(leadingUrlSpace, "");
    if (!remoteSource.test(src)) continue;
    const name = trackerName(src);
    if (name !== null || isHiddenImage(img)) {
      blocked.push({ name });
      img.remove();
    }
  }
  return blocked.length ? { html: doc.body.innerHTML, blocked } : { html, blocked };
}

// "Mailchimp, HubSpot and 2 hidden images"
export function blockedTrackersText(blocked: readonly BlockedTracker[]): string {
  const items: string[] = [];
  let hidden = 0;
  for (const { name } of blocked) {
    if (name === null) hidden++;
    else if (!items.includes(name)) items.push(name);
  }
  if (hidden === 1) items.push("a hidden image");
  else if (hidden > 1) items.push(`${hidden} hidden images`);
  if (items.length <= 1) return items[0] ?? "";
  return `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`;
}
