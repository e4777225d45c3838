// Removal of tracking parameters from the links of a mail before it is shown.
import { parseHtmlFragment } from "./htmlDocument";

export const trackingParameters: ReadonlySet<string> = new Set([
  "gclid",
  "gclsrc",
  "dclid",
  "gbraid",
  "wbraid",
  "_ga",
  "_gl",
  "fbclid",
  "msclkid",
  "twclid",
  "ttclid",
  "li_fat_id",
  "yclid",
  "igshid",
  "mc_cid",
  "mc_eid",
  "_hsenc",
  "_hsmi",
  "__hssc",
  "__hstc",
  "__hsfp",
  "hsctatracking",
  "mkt_tok",
  "vero_id",
  "vero_conv",
  "oly_anon_id",
  "oly_enc_id",
]);

// A quick look at a whole HTML text; ";" catches the "&amp;" of serialised links.
export const trackingLinkHint =
  /[?&;](?:utm_|fbclid|gclid|gclsrc|dclid|gbraid|wbraid|_ga=|_gl=|msclkid|twclid|ttclid|li_fat_id|yclid|igshid|mc_cid|mc_eid|_hs|__hs|hsctatracking|mkt_tok|vero_|oly_)/i;

export function isTrackingParameter(name: string): boolean {
  let decoded = name.replace(/\+/g, " ");
  try {
    decoded = decodeURIComponent(decoded);
  } catch {
    // an undecodable name is compared as written
  }
  const lower = decoded.toLowerCase();
  return lower.startsWith("utm_") || trackingParameters.has(lower);
}

export function cleanTrackingUrl(url: string): string {
  if (!/^https?:\/\//i.test(url)) return url;
  const question = url.indexOf("?");
  if (question < 0) return url;
  const hash = url.indexOf("#", question);
  const query = url.slice(question + 1, hash < 0 ? undefined : hash);
  const segments = query.split("&").filter((s) => s !== "");
  const kept = segments.filter((s) => !isTrackingParameter(s.split("=", 1)[0]!));
  if (kept.length === segments.length) return url;
  return url.slice(0, question) + (kept.length ? "?" + kept.join("&") : "") + (hash < 0 ? "" : url.slice(hash));
}

export function cleanLinksInHtml(html: string): string {
  if (!html || !trackingLinkHint.test(html)) return html;
  const doc = parseHtmlFragment(html);
  let changed = false;
  for (const link of Array.from(doc.querySelectorAll("a[href]"))) {
    const href = link.getAttribute("href")!;
    // The sanitiser keeps a leading space that browsers skip when they follow the link.
    const lead = /^[\u0000-\u0020]*/.exec(href)![0];
    const cleaned = lead + cleanTrackingUrl(href.slice(lead.length));
    if (cleaned !== href) {
      link.setAttribute("href", cleaned);
      changed = true;
    }
  }
  return changed ? doc.body.innerHTML : html;
}
