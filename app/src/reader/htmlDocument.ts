// Mail HTML is only ever parsed into inert documents: a parsed document has no
// browsing context, so nothing in it loads, runs or navigates.

// The fragment as the body of its own document; an explicit <body> keeps a
// leading <style> in the body instead of the head.
export function parseHtmlFragment(html: string): Document {
  return new DOMParser().parseFromString("<!doctype html><body>" + html, "text/html");
}

// The text as a full document, for steps that keep what lands in its head.
export function parseHtmlDocument(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}
