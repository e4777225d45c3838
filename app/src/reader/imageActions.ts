// What can be done with a picture of a mail: its file name, saving it,
// copying it to the clipboard and showing it in the image viewer.
import { inDesktopShell, loadShellDialog } from "../core/shell";
import { safeFileName } from "./attachments";
import { imageDataUrl, saveImageTo } from "./readerSidecar";
import { openImageEvent } from "./zoomLinks";

export interface ViewerImage {
  src: string;
  alt: string;
}

const extensionByType: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
};

function imageExtension(src: string): string {
  const data = /^data:([^;,]*)/i.exec(src);
  if (data) {
    const byType = extensionByType[data[1]!.trim().toLowerCase()];
    if (byType) return byType;
  }
  const path = src.split(/[?#]/, 1)[0]!;
  const m = /\.(png|jpe?g|gif|webp|svg)$/i.exec(path);
  return m ? m[1]!.toLowerCase() : "png";
}

// Characters Windows refuses in file names.
const refusedInNames = /[\\/:*?"<>|]+/g;

export function imageFileName({ src, alt }: ViewerImage): string {
  const cleaned = safeFileName(alt.replace(refusedInNames, " "), "image");
  const base = Array.from(cleaned).slice(0, 60).join("").replace(/\.\w{1,8}$/, "") || "image";
  return `${base}.${imageExtension(src)}`;
}

// Saves the picture; the text to report ("Saved"), or null when there is none.
export async function saveImage(image: ViewerImage): Promise<string | null> {
  const name = imageFileName(image);
  if (!inDesktopShell()) {
    const link = document.createElement("a");
    link.href = image.src;
    link.download = name;
    link.rel = "noopener";
    link.click();
    return null;
  }
  const { save } = await loadShellDialog();
  const path = await save({ defaultPath: name });
  if (path === null || path === undefined) return null;
  await saveImageTo(image.src, path);
  return "Saved";
}

function pngOfImage(url: string): Promise<Blob> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      try {
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const context = canvas.getContext("2d");
        if (!context) throw new Error("no image");
        context.drawImage(img, 0, 0);
        canvas.toBlob((blob) => (blob && blob.size > 0 ? resolve(blob) : reject(new Error("no image"))), "image/png");
      } catch (err) {
        reject(err instanceof Error ? err : new Error("no image"));
      }
    };
    img.onerror = () => reject(new Error("no image"));
    img.src = url;
  });
}

// Copies the picture as PNG. The clipboard write starts at once (browsers
// accept it only within the user's gesture) and gets its data when ready.
export async function copyImage(image: ViewerImage): Promise<void> {
  const png = imageDataUrl(image.src).then(({ url }) => pngOfImage(url));
  // A clipboard that refuses at once never reads it; its failure is then no news.
  png.catch(() => {});
  await navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
}

export const cannotCopyNote = "This image can't be copied; save it instead.";

export interface ShowImageRequest extends ViewerImage {
  note?: string;
}

export function showImage(image: ViewerImage, note?: string): void {
  const detail: ShowImageRequest = note === undefined ? { ...image } : { ...image, note };
  window.dispatchEvent(new CustomEvent(openImageEvent, { detail }));
}
