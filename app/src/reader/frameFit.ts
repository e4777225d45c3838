// Fitting an email frame to its content: a mail wider than the reader is
// zoomed out (to half at most), and the frame takes the content's height.

export interface FitDocument {
  documentElement: { style: { zoom: string }; scrollWidth: number; scrollHeight: number };
  body: { scrollHeight: number } | null;
}

// Widths within this many pixels are not worth zooming for.
const widthSlack = 2;
export const minimumZoom = 0.5;
// Room below the content, so the last line never sits on the frame's edge.
export const heightSlack = 8;

export function fitZoom(frameWidth: number, contentWidth: number): number {
  if (frameWidth > 0 && contentWidth > frameWidth + widthSlack) return Math.max(minimumZoom, frameWidth / contentWidth);
  return 1;
}

// Fits the document to a frame `frameWidth` wide; the frame height to set, or
// null when the content has no height yet.
export function fitEmailContent(frameWidth: number, doc: FitDocument): number | null {
  const root = doc.documentElement;
  root.style.zoom = "";
  const zoom = fitZoom(frameWidth, root.scrollWidth);
  let height: number;
  if (zoom < 1) {
    root.style.zoom = String(zoom);
    height = root.scrollHeight;
  } else {
    height = doc.body?.scrollHeight ?? 0;
  }
  return height !== 0 ? height + heightSlack : null;
}

// The size checks after a new document: a few quick ones, then slower ones
// while pictures load or the height moves, never more than `maxSizeChecks`.
export const maxSizeChecks = 80;
export const firstCheckDelayMs = 50;
export const quickCheckDelayMs = 150;
export const slowCheckDelayMs = 500;
const quickChecks = 4;

export interface SizeCheckState {
  count: number;
  loaded: boolean;
  imagesIncomplete: boolean;
  heightStable: boolean;
}

// The delay before the next check, or null when the checks are done.
export function nextCheckDelay({ count, loaded, imagesIncomplete, heightStable }: SizeCheckState): number | null {
  if (count >= maxSizeChecks) return null;
  if (loaded && !imagesIncomplete && heightStable && count >= quickChecks) return null;
  return !loaded || count < quickChecks ? quickCheckDelayMs : slowCheckDelayMs;
}
