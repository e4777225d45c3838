// The toolbar's Text style button and its menu of block styles. Like every
// toolbar button it never takes the focus from the editor.
import { Fragment, useEffect, useRef, useState } from "react";
import { useEditorState } from "@tiptap/react";
import type { Editor } from "@tiptap/core";
import { Check, ChevronDown } from "lucide-react";
import { blockStyles, currentBlockStyle } from "./blockStyles";
import { StyleGlyph } from "./SlashMenu";

export interface TextStyleMenuProps {
  editor: Editor;
  visible: boolean;
}

// Each label in its own size, so the menu previews the style.
const labelClass: Record<string, string> = {
  text: "text-[13px]",
  h1: "text-lg font-bold",
  h2: "text-base font-bold",
  h3: "text-[13px] font-bold",
  h4: "text-[13px] font-bold",
  h5: "text-xs font-bold",
  h6: "text-xs font-bold text-muted",
  bullet: "text-[13px]",
  numbered: "text-[13px]",
  quote: "text-[13px]",
  code: "text-[13px]",
};

const keepFocus = (event: { preventDefault: () => void }) => event.preventDefault();

export function TextStyleMenu({ editor, visible }: TextStyleMenuProps) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const current = useEditorState({ editor, selector: ({ editor: e }) => (e ? currentBlockStyle(e).id : "text") });
  const currentStyle = blockStyles.find((s) => s.id === current) ?? blockStyles[0]!;

  useEffect(() => {
    if (!visible) setOpen(false);
  }, [visible]);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    };
    window.addEventListener("mousedown", onPointer, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("mousedown", onPointer, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  return (
    <div ref={rootRef} className="relative">
      <button
        type="button"
        tabIndex={-1}
        title="Text style"
        aria-haspopup="menu"
        aria-expanded={open}
        className="flex h-8 items-center gap-1 rounded-md px-2 text-[13px] text-muted hover:bg-hover hover:text-ink"
        onMouseDown={keepFocus}
        onClick={() => setOpen((o) => !o)}
      >
        <span className="max-w-28 truncate">{currentStyle.label}</span>
        <ChevronDown size={13} aria-hidden />
      </button>
      {open && (
        <div
          role="menu"
          aria-label="Text style"
          className="absolute bottom-full left-0 z-50 mb-1.5 w-60 rounded-lg border border-line bg-elevated p-1 text-ink shadow-xl"
        >
          {blockStyles.map((style) => {
            const checked = style.id === currentStyle.id;
            return (
              <Fragment key={style.id}>
                {style.id === "bullet" && <div role="separator" className="my-1 border-t border-line" />}
                <button
                  type="button"
                  role="menuitemradio"
                  aria-checked={checked}
                  tabIndex={-1}
                  className={`flex w-full items-center gap-2.5 rounded-md px-2 py-1.5 text-left hover:bg-hover ${checked ? "text-accent" : ""}`}
                  onMouseDown={keepFocus}
                  onClick={() => {
                    style.apply(editor);
                    setOpen(false);
                  }}
                >
                  <span className="flex size-6 shrink-0 items-center justify-center rounded border border-line">
                    <StyleGlyph glyph={style.glyph} />
                  </span>
                  <span className={`min-w-0 flex-1 truncate ${labelClass[style.id] ?? ""}`}>{style.label}</span>
                  {checked && <Check size={13} aria-hidden />}
                  <span className="shrink-0 text-[11px] text-muted">{style.keyHint}</span>
                </button>
              </Fragment>
            );
          })}
        </div>
      )}
    </div>
  );
}
