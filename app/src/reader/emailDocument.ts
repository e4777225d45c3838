// The document an email frame shows: the prepared body inside a page of its
// own, with a policy that lets only pictures (and inline styles) load.

export interface Palette {
  bg: string;
  fg: string;
  link: string;
  quote: string;
}

// What a designed (light) mail expects around it.
export const designedPalette: Palette = { bg: "#ffffff", fg: "#1f1f1f", link: "#0b57d0", quote: "#5f6368" };

// The theme's colours as the page root has them now.
export function themePalette(mine: boolean, root: Element = document.documentElement): Palette {
  const style = getComputedStyle(root);
  const read = (name: string) => style.getPropertyValue(name).trim();
  return { bg: read(mine ? "--mine-surface" : "--surface"), fg: read("--ink"), link: read("--accent"), quote: read("--muted") };
}

// Scripts never run in a mail: no allow-scripts, ever. Same origin lets the
// page reach in (size, selection, clicks); a link may leave only on a click.
export const emailFrameSandbox = "allow-same-origin allow-top-navigation-by-user-activation";

// An email frame carries this attribute while its remote pictures are blocked.
export const blockedImagesAttribute = "data-remote-images-blocked";

export interface EmailDocumentOptions {
  html: string;
  text: string;
  palette: Palette;
  imagesAllowed: boolean;
  imagesPending: boolean;
  // The relay's origin when pictures come through it.
  relayOrigin: string | null;
}

export function imageSources(imagesAllowed: boolean, relayOrigin: string | null): string {
  if (!imagesAllowed) return "data: cid:";
  return relayOrigin ? `data: cid: ${relayOrigin}` : "data: cid: https: http:";
}

export function emailContentPolicy(imagesAllowed: boolean, relayOrigin: string | null): string {
  return `default-src 'none'; img-src ${imageSources(imagesAllowed, relayOrigin)}; style-src 'unsafe-inline'; font-src data:`;
}

const escapeText = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const escapeAttribute = (text: string) => escapeText(text).replace(/"/g, "&quot;");

// The first quote level that no longer indents.
const deepQuoteLevel = 6;

export function buildEmailDocument({ html, text, palette, imagesAllowed, imagesPending, relayOrigin }: EmailDocumentOptions): string {
  const { bg, fg, link, quote } = palette;
  const rules = [
    "html,body{margin:0}",
    `body{padding:16px;font:14px/1.6 -apple-system,system-ui,sans-serif;color:${fg};background:${bg};word-break:break-word}`,
    `a{color:${link}} img{max-width:100%;height:auto}`,
    `blockquote{margin:0 0 0 12px;padding-left:12px;border-left:2px solid ${quote}33;color:${quote}}`,
    // Past a few levels a quote stops indenting: a long thread quoting each reply nests a hundred
    // deep, and indenting every level squeezes the text to a letter a line, a frame too tall to paint.
    `${"blockquote ".repeat(deepQuoteLevel).trim()}{margin-left:0;padding-left:0;border-left:0}`,
  ];
  if (imagesPending) rules.push('img[src^="cid:"]{visibility:hidden}');
  const body =
    html.trim() !== ""
      ? html
      : `<pre style="white-space:pre-wrap;word-break:break-word;max-width:72ch">${escapeText(text)}</pre>`;
  return (
    "<!doctype html><html><head>" +
    '<meta charset="utf-8">' +
    `<meta http-equiv="Content-Security-Policy" content="${escapeAttribute(emailContentPolicy(imagesAllowed, relayOrigin))}">` +
    '<base target="_top">' +
    `<style>\n${rules.join("\n")}\n</style>` +
    `</head><body>${body}</body></html>`
  );
}
