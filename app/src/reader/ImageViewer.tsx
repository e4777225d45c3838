// One picture of a mail over the whole window, opened by a click on it (its
// zoom link), by the shell's "email-image" event or from the email context
// menu; it can be saved, opened outside (in the shell) and copied.
import { useCallback, useEffect, useState } from "react";
import { Copy, Download, ExternalLink, X } from "lucide-react";
import { errorText, inDesktopShell, useShellEvent } from "../core/shell";
import { cannotCopyNote, copyImage, imageFileName, saveImage, type ViewerImage } from "./imageActions";
import { openImageOutside } from "./readerSidecar";
import { blockedImagesAttribute } from "./emailDocument";
import { openImageEvent, parseImageLink, zoomIndexAttribute, type ZoomTarget } from "./zoomLinks";

type OpenRequest = (ZoomTarget | ViewerImage) & { note?: string };

function emailFrameOf(messageId: string): HTMLIFrameElement | null {
  for (const frame of Array.from(document.querySelectorAll("iframe[data-email-frame]"))) {
    if (frame.getAttribute("title") === messageId) return frame as HTMLIFrameElement;
  }
  return null;
}

// The picture a request names, or null when it is no longer there.
export function resolveImage(request: OpenRequest): ViewerImage | null {
  if ("src" in request && typeof request.src === "string") return { src: request.src, alt: request.alt ?? "" };
  if (!("messageId" in request)) return null;
  try {
    const frame = emailFrameOf(request.messageId);
    const img = Array.from(frame?.contentDocument?.querySelectorAll(`img[${zoomIndexAttribute}]`) ?? []).find(
      (el) => el.getAttribute(zoomIndexAttribute) === String(request.index),
    ) as HTMLImageElement | undefined;
    if (!frame || !img) return null;
    const src = img.currentSrc || img.getAttribute("src") || "";
    // The viewer never loads a remote picture that its body left blocked.
    if (frame.hasAttribute(blockedImagesAttribute) && /^\s*https?:/i.test(src)) return null;
    return { src, alt: img.getAttribute("alt") ?? "" };
  } catch {
    return null;
  }
}

export function ImageViewer() {
  const [image, setImage] = useState<ViewerImage | null>(null);
  const [note, setNote] = useState<string | null>(null);

  const open = useCallback((request: OpenRequest | null | undefined) => {
    if (!request || typeof request !== "object") return;
    const found = resolveImage(request);
    if (!found || !found.src) return;
    setImage(found);
    setNote(typeof request.note === "string" ? request.note : null);
  }, []);

  useEffect(() => {
    const onOpen = (event: Event) => open((event as CustomEvent<OpenRequest>).detail);
    window.addEventListener(openImageEvent, onOpen);
    return () => window.removeEventListener(openImageEvent, onOpen);
  }, [open]);

  useShellEvent<string>("email-image", (payload) => {
    const target = parseImageLink(typeof payload === "string" ? payload : null);
    if (target) open(target);
  });

  const close = useCallback(() => {
    setImage(null);
    setNote(null);
  }, []);

  useEffect(() => {
    if (!image) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      event.stopImmediatePropagation();
      close();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [image, close]);

  if (!image) return null;
  const name = imageFileName(image);
  const onSave = () => {
    saveImage(image).then(
      (report) => {
        if (report) setNote(report);
      },
      (err: unknown) => setNote(errorText(err)),
    );
  };
  const onOpenOutside = () => {
    openImageOutside(image.src, name).catch((err: unknown) => setNote(errorText(err)));
  };
  const onCopy = () => {
    copyImage(image).then(
      () => setNote("Copied"),
      () => setNote(cannotCopyNote),
    );
  };
  const button = "flex items-center gap-1 rounded-md px-2 py-1 text-sm text-ink hover:bg-hover";
  return (
    <div
      role="dialog"
      aria-label={image.alt || "Image"}
      className="fixed inset-0 z-[60] flex flex-col bg-canvas/95"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <div className="flex shrink-0 items-center gap-2 px-4 py-2" onMouseDown={(event) => event.stopPropagation()}>
        <span className="min-w-0 truncate text-sm text-muted">{name}</span>
        {note !== null && (
          <span role="status" className="min-w-0 truncate text-sm text-ink">
            {note}
          </span>
        )}
        <span className="flex-1" />
        <button type="button" className={button} onClick={onSave}>
          <Download size={14} aria-hidden />
          Save…
        </button>
        {inDesktopShell() && (
          <button type="button" className={button} onClick={onOpenOutside}>
            <ExternalLink size={14} aria-hidden />
            Open
          </button>
        )}
        <button type="button" className={button} onClick={onCopy}>
          <Copy size={14} aria-hidden />
          Copy
        </button>
        <button type="button" className={button} aria-label="Close" title="Close" onClick={close}>
          <X size={16} aria-hidden />
        </button>
      </div>
      <div
        className="flex min-h-0 flex-1 items-center justify-center px-6 pb-6"
        onMouseDown={(event) => {
          if (event.target === event.currentTarget) close();
        }}
      >
        <img
          src={image.src}
          alt={image.alt}
          className="max-h-full max-w-full rounded-lg object-contain shadow-lg"
          onMouseDown={(event) => event.stopPropagation()}
        />
      </div>
    </div>
  );
}
