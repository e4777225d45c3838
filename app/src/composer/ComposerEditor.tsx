// The composer's rich-text body: the editor with its extensions, the Markdown
// paste rule, the slash menu and the pick-a-time picker it opens. The form
// around it hears of content, focus and the editor itself through callbacks.
import { lazy, Suspense, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { EditorContent, useEditor, type Content, type Editor } from "@tiptap/react";
import type { EditorView } from "@tiptap/pm/view";
import type { TimeButtonsCard } from "../calendar/pickTime";
import { useSpellCheck } from "../calendar/pickTime";
import { matchesSlashQuery, scheduleItemId, slashItems, type BlockStyle } from "./blockStyles";
import { composerExtensions, hasBodyContent } from "./composerExtensions";
import { plainTextContent } from "./initialContent";
import { markdownPasteHtml } from "./markdown";
import { pickLinkContent } from "./pickLinks";
import { SlashMenu } from "./SlashMenu";
import { slashQuery, type SlashMenuState } from "./slashMenu";

const SchedulePicker = lazy(() => import("../calendar/SchedulePicker"));

export interface ComposerEditorProps {
  // What the editor starts with (see composerStart).
  initialContent: Content;
  // Picker context: the sending account and the message's subject.
  accountId: number | null;
  provider: string;
  subject: string;
  onEditor?: (editor: Editor | null) => void;
  onHasContent?: (hasContent: boolean) => void;
  onFocusChange?: (focused: boolean) => void;
  // The pick-a-time service's base address; the build setting by default.
  pickBase?: string;
}

const proseClass = "quillpost-prose ProseMirror-quillpost";

function caretOf(view: EditorView, pos: number): { left: number; top: number; bottom: number } {
  try {
    const rect = view.coordsAtPos(pos);
    return { left: rect.left, top: rect.top, bottom: rect.bottom };
  } catch {
    // A view that is not laid out (hidden, or detached) has no coordinates.
    return { left: 0, top: 0, bottom: 0 };
  }
}

export function ComposerEditor({
  initialContent,
  accountId,
  provider,
  subject,
  onEditor,
  onHasContent,
  onFocusChange,
  pickBase,
}: ComposerEditorProps) {
  const spellCheck = useSpellCheck();
  const spellRef = useRef(spellCheck);
  const callbacks = useRef({ onHasContent, onFocusChange });
  callbacks.current = { onHasContent, onFocusChange };

  const [slash, setSlash] = useState<SlashMenuState | null>(null);
  const [storedIndex, setStoredIndex] = useState(0);
  const dismissedAt = useRef<number | null>(null);
  const shiftHeld = useRef(false);
  const [pickerAt, setPickerAt] = useState<number | null>(null);

  const matching = useMemo(() => (slash ? slashItems.filter((item) => matchesSlashQuery(item, slash.query)) : []), [slash]);
  const menuShown = slash !== null && matching.length > 0;
  const active = matching.length ? Math.min(storedIndex, matching.length - 1) : 0;
  // What the editor's key handler, created once, needs to see now.
  const menu = useRef({ shown: false, items: matching, active, slash });
  menu.current = { shown: menuShown, items: matching, active, slash };

  const recomputeSlash = (editor: Editor, docChanged: boolean) => {
    const result = slashQuery(editor.state, dismissedAt.current);
    if (result.kind === "none") dismissedAt.current = null;
    if (result.kind !== "open") setSlash(null);
    else {
      const caret = caretOf(editor.view, editor.state.selection.from);
      setSlash({ ...result.slash, ...caret });
    }
    if (docChanged) setStoredIndex(0);
  };

  const editorRef = useRef<Editor | null>(null);
  const pick = (item: BlockStyle) => {
    const editor = editorRef.current;
    const at = menu.current.slash;
    if (!editor || !at) return;
    editor.chain().focus().deleteRange({ from: at.from, to: editor.state.selection.from }).run();
    setSlash(null);
    if (item.id === scheduleItemId) setPickerAt(at.from);
    else item.apply(editor);
  };
  const pickRef = useRef(pick);
  pickRef.current = pick;

  const editor = useEditor({
    extensions: composerExtensions(pickBase),
    content: initialContent,
    shouldRerenderOnTransaction: false,
    editorProps: {
      attributes: () => ({
        class: proseClass,
        spellcheck: spellRef.current ? "true" : "false",
        "aria-label": "Message",
        "aria-multiline": "true",
      }),
      handleDOMEvents: {
        keydown: (_view, event) => {
          shiftHeld.current = event.shiftKey;
          return false;
        },
        keyup: (_view, event) => {
          shiftHeld.current = event.shiftKey;
          return false;
        },
      },
      handleKeyDown: (_view, event) => {
        // The body area sends on this key; the editor never acts on it.
        if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) return true;
        const m = menu.current;
        if (!m.shown || event.ctrlKey || event.metaKey || event.altKey) return false;
        const count = m.items.length;
        switch (event.key) {
          case "ArrowDown":
            setStoredIndex((m.active + 1) % count);
            return true;
          case "ArrowUp":
            setStoredIndex((m.active - 1 + count) % count);
            return true;
          case "Enter":
          case "Tab":
            pickRef.current(m.items[m.active]!);
            return true;
          case "Escape":
            event.stopPropagation();
            dismissedAt.current = m.slash?.from ?? null;
            setSlash(null);
            return true;
          default:
            return false;
        }
      },
      handlePaste: (_view, event) => {
        const data = event.clipboardData;
        if (!data) return false;
        const html = markdownPasteHtml(data.getData("text/plain"), data.getData("text/html"), shiftHeld.current);
        if (html === null) return false;
        event.preventDefault();
        editorRef.current?.chain().focus().insertContent(html).run();
        return true;
      },
    },
    onCreate: ({ editor: e }) => callbacks.current.onHasContent?.(hasBodyContent(e)),
    onUpdate: ({ editor: e }) => {
      callbacks.current.onHasContent?.(hasBodyContent(e));
      recomputeSlash(e, true);
    },
    onSelectionUpdate: ({ editor: e }) => recomputeSlash(e, false),
    onFocus: () => callbacks.current.onFocusChange?.(true),
    onBlur: () => {
      callbacks.current.onFocusChange?.(false);
      setSlash(null);
    },
  });
  editorRef.current = editor;

  useEffect(() => {
    onEditor?.(editor);
    return () => onEditor?.(null);
    // The form hears of each editor once; its callback is a state setter.
  }, [editor]);

  useLayoutEffect(() => {
    spellRef.current = spellCheck;
    if (!editor.isDestroyed) editor.view.dom.setAttribute("spellcheck", spellCheck ? "true" : "false");
  }, [editor, spellCheck]);

  const closePicker = (then: (at: number) => void) => {
    const at = pickerAt;
    setPickerAt(null);
    if (at !== null) then(Math.min(at, editor.state.doc.content.size));
  };

  return (
    <>
      <EditorContent editor={editor} />
      {menuShown && slash && (
        <SlashMenu
          items={matching}
          active={active}
          anchor={slash}
          onHover={setStoredIndex}
          onPick={(item) => pickRef.current(item)}
        />
      )}
      {pickerAt !== null && (
        <Suspense fallback={null}>
          <SchedulePicker
            accountId={accountId}
            provider={provider}
            subject={subject}
            onClose={() => closePicker((at) => editor.chain().focus().setTextSelection(at).run())}
            onInsert={(text: string) => closePicker((at) => editor.chain().focus().insertContentAt(at, plainTextContent(text)).run())}
            onInsertLink={(url: string) =>
              closePicker((at) => editor.chain().focus().insertContentAt(at, pickLinkContent(url)).run())
            }
            onInsertButtons={(card: TimeButtonsCard) =>
              closePicker((at) =>
                editor
                  .chain()
                  .focus()
                  .insertContentAt(at, [{ type: "timeButtons", attrs: { card } }, { type: "paragraph" }])
                  .run(),
              )
            }
          />
        </Suspense>
      )}
    </>
  );
}
