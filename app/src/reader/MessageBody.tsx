// The body of one open message: its HTML through the body pipeline, shown in
// a sandboxed email frame that follows its content's size, with the
// blocked-images bar, the link peek and the quoted-text toggle around it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ImageOff, MoreHorizontal } from "lucide-react";
import { stripCalendarRsvpBlock, asksForAnswer } from "../calendar/invitation";
import { useScheme } from "../core/theme";
import { prepareBodyHtml } from "./bodyPipeline";
import { blockedImagesAttribute, buildEmailDocument, designedPalette, emailFrameSandbox, themePalette } from "./emailDocument";
import { firstCheckDelayMs, fitEmailContent, nextCheckDelay } from "./frameFit";
import { registerFrameMenu, setEmailMenuHover } from "./frames";
import { ReaderMenu } from "./EmailContextMenu";
import { frameMenuItems, useFrameTranslation, visibleText } from "./frameTranslation";
import { LinkPeek } from "./LinkPeek";
import { interceptLinkClicks } from "./links";
import { useBlockTrackers, useCleanLinks } from "./privacyPrefs";
import { foldQuoted } from "./quotes";
import type { ThreadMessage } from "./readerSidecar";
import { relayOrigin } from "./relay";
import { blockedImagesText, useRemoteImageRule } from "./remoteImages";
import type { BlockedTracker } from "./trackers";
import { TranslationBar } from "./TranslationBar";
import { TranslationPopover } from "./TranslationPopover";

export interface MessageBodyProps {
  message: ThreadMessage;
  dark: boolean;
  blockImages: boolean;
  onReady?: () => void;
  canTranslate: boolean;
  translateSignal: number;
  fold: boolean;
  mine: boolean;
  autoTranslate: boolean;
  onTrackers: (blocked: BlockedTracker[]) => void;
}

export const initialFrameHeight = 160;

export function MessageBody({
  message,
  dark,
  blockImages,
  onReady,
  canTranslate,
  translateSignal,
  fold,
  mine,
  autoTranslate,
  onTrackers,
}: MessageBodyProps) {
  const [height, setHeight] = useState(initialFrameHeight);
  const [showQuoted, setShowQuoted] = useState(false);
  const [loadAnyway, setLoadAnyway] = useState(false);
  const [hovering, setHovering] = useState(false);
  const [sizedTick, setSizedTick] = useState(0);
  const frame = useRef<HTMLIFrameElement | null>(null);
  const loaded = useRef(false);
  const ready = useRef(false);
  const signalled = useRef(false);
  const autoDone = useRef(false);
  const hoveringRef = useRef(false);
  const lastWidth = useRef(-1);
  const scheme = useScheme();
  const cleanLinks = useCleanLinks();
  const blockTrackers = useBlockTrackers();
  const rule = useRemoteImageRule(blockImages, loadAnyway);
  const translation = useFrameTranslation(frame, message, canTranslate);

  // 1–2: the source, folded and without a calendar's own answer links.
  const folded = useMemo(
    () => (fold && !message.pending ? foldQuoted(message.subject, message.html, message.text) : null),
    [fold, message.pending, message.subject, message.html, message.text],
  );
  const sourceHtml0 = folded && !showQuoted ? folded.html : message.html;
  const sourceText = folded && !showQuoted ? folded.text : message.text;
  const stripRsvp = asksForAnswer(message.invite);
  const sourceHtml = useMemo(
    () => (stripRsvp && sourceHtml0 ? stripCalendarRsvpBlock(sourceHtml0) : sourceHtml0),
    [stripRsvp, sourceHtml0],
  );

  // 3–9: sanitised, cleaned, trackers out, dark colours, relay, zoom links.
  const prepared = useMemo(
    () =>
      prepareBodyHtml(sourceHtml, {
        messageId: message.id,
        cleanLinks,
        blockTrackers,
        dark,
        showRemote: rule.showRemote,
        relayed: rule.relayed,
      }),
    [sourceHtml, message.id, cleanLinks, blockTrackers, dark, rule.showRemote, rule.relayed],
  );

  // 10: the whole document; the scheme is read from the page when it is built.
  const srcDoc = useMemo(
    () =>
      buildEmailDocument({
        html: prepared.html,
        text: sourceText,
        palette: prepared.designed ? designedPalette : themePalette(mine),
        imagesAllowed: rule.showRemote,
        imagesPending: !!message.imagesPending,
        relayOrigin: rule.relayed ? relayOrigin : null,
      }),
    // `scheme` and `dark` change the theme palette read above.
    [prepared, sourceText, mine, rule.showRemote, rule.relayed, message.imagesPending, scheme, dark],
  );

  const trackersKey = JSON.stringify(prepared.blocked);
  const reportTrackers = useRef(onTrackers);
  reportTrackers.current = onTrackers;
  useEffect(() => {
    reportTrackers.current(JSON.parse(trackersKey) as BlockedTracker[]);
  }, [trackersKey]);

  const fit = useCallback(() => {
    const el = frame.current;
    const doc = el?.contentDocument;
    if (!el || !doc?.documentElement) return;
    lastWidth.current = el.clientWidth;
    const next = fitEmailContent(el.clientWidth, doc);
    if (next !== null) {
      setHeight(next);
      setSizedTick((n) => n + 1);
    }
  }, []);

  // Size checks after each new document.
  useEffect(() => {
    loaded.current = false;
    let count = 0;
    let previous = -1;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      count++;
      let incomplete = false;
      let stable = false;
      try {
        const doc = frame.current?.contentDocument;
        if (!doc) return;
        if (doc.body && doc.readyState !== "loading") {
          fit();
          incomplete = Array.from(doc.images).some((img) => !img.complete);
          const h = doc.documentElement.scrollHeight;
          stable = h > 0 && h === previous;
          previous = h;
        }
      } catch {
        return;
      }
      const delay = nextCheckDelay({ count, loaded: loaded.current, imagesIncomplete: incomplete, heightStable: stable });
      if (delay !== null) timer = setTimeout(check, delay);
    };
    timer = setTimeout(check, firstCheckDelayMs);
    return () => clearTimeout(timer);
  }, [srcDoc, fit]);

  // A new width (the reader resized) fits the content again.
  useEffect(() => {
    const el = frame.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (loaded.current && el.clientWidth !== lastWidth.current) {
        try {
          fit();
        } catch {
          // the frame keeps its height
        }
      }
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [fit]);

  const removeClicks = useRef<(() => void) | null>(null);
  const removeMenu = useRef<(() => void) | null>(null);
  useEffect(
    () => () => {
      removeClicks.current?.();
      removeMenu.current?.();
    },
    [],
  );

  const onLoad = () => {
    loaded.current = true;
    try {
      fit();
      const doc = frame.current?.contentDocument;
      if (doc) {
        removeClicks.current?.();
        removeClicks.current = interceptLinkClicks(doc);
        removeMenu.current?.();
        removeMenu.current = translation.listen(doc);
        if (autoTranslate && !autoDone.current) {
          autoDone.current = true;
          translation.auto(visibleText(doc) || message.text);
        }
      }
    } catch {
      // a frame that cannot be reached keeps its last height
    }
    ready.current = true;
  };

  // Once per opening: after the first height update that follows readiness.
  useEffect(() => {
    if (!ready.current || signalled.current || !onReady || sizedTick === 0) return;
    signalled.current = true;
    onReady();
  }, [sizedTick, onReady]);

  const translate = useRef(translation);
  translate.current = translation;
  const lastSignal = useRef(translateSignal);
  useEffect(() => {
    if (translateSignal > lastSignal.current) translate.current.run();
    lastSignal.current = translateSignal;
  }, [translateSignal]);

  useEffect(() => {
    const el = frame.current;
    if (!el) return;
    return registerFrameMenu(el, () => translate.current.menuFunctions);
  }, []);

  const hover = (on: boolean) => {
    if (hoveringRef.current === on) return;
    hoveringRef.current = on;
    setHovering(on);
    setEmailMenuHover(on);
  };
  useEffect(
    () => () => {
      if (hoveringRef.current) setEmailMenuHover(false);
    },
    [],
  );

  const barShown = prepared.remoteImages && !rule.showRemote;
  const showing = translation.showing;
  return (
    <div className="min-w-0">
      {barShown && (
        <div role="status" className="mx-4 mb-2 flex items-center gap-2 rounded-md bg-elevated px-3 py-1.5 text-xs text-muted">
          <ImageOff size={14} aria-hidden className="shrink-0" />
          <span className="min-w-0 flex-1">{blockedImagesText(rule)}</span>
          <button
            type="button"
            className="shrink-0 rounded-md px-2 py-0.5 font-medium text-ink hover:bg-hover"
            onClick={() => setLoadAnyway(true)}
          >
            Load images
          </button>
        </div>
      )}
      <TranslationBar translation={translation} />
      {showing && <div className="px-4 py-2 text-[15px] whitespace-pre-wrap text-ink">{showing.text}</div>}
      <iframe
        ref={frame}
        srcDoc={srcDoc}
        sandbox={emailFrameSandbox}
        data-email-frame=""
        {...{ [blockedImagesAttribute]: rule.showRemote ? undefined : "" }}
        title={message.id}
        aria-label={`Email from ${message.fromName || message.fromEmail}`}
        onLoad={onLoad}
        onMouseEnter={() => hover(true)}
        onMouseLeave={() => hover(false)}
        style={{ width: "100%", height, border: 0, display: showing ? "none" : "block" }}
      />
      <LinkPeek frame={frame} hovering={hovering} />
      {folded && !showing && (
        <button
          type="button"
          className="mx-4 mb-2 flex h-4 w-7 items-center justify-center rounded-full bg-hover text-muted hover:text-ink"
          title={showQuoted ? "Hide the quoted messages" : "Show the quoted messages"}
          aria-label={showQuoted ? "Hide the quoted messages" : "Show the quoted messages"}
          aria-expanded={showQuoted}
          onClick={() => setShowQuoted((on) => !on)}
        >
          <MoreHorizontal size={14} aria-hidden />
        </button>
      )}
      {translation.popover && <TranslationPopover popover={translation.popover} onClose={translation.closePopover} />}
      {translation.frameMenu && (
        <ReaderMenu
          x={translation.frameMenu.x}
          y={translation.frameMenu.y}
          items={frameMenuItems(translation.frameMenu, translation.menuFunctions)}
          onClose={translation.closeFrameMenu}
        />
      )}
    </div>
  );
}
