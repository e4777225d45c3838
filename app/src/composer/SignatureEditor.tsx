// The small editor of a stored signature (the settings' signatures page):
// bold, italic and links, Enter as a line break, saved when it loses the focus
// and when it goes away.
import { useEffect, useRef, useState } from "react";
import { EditorContent, useEditor, useEditorState, type Editor } from "@tiptap/react";
import { Extension } from "@tiptap/core";
import { Plugin } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import StarterKit from "@tiptap/starter-kit";
import { Bold, Italic, Link } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { linkStart } from "./linkStart";

export interface SignatureEditorProps {
  label: string;
  html: string;
  autoFocus?: boolean;
  save: (html: string) => Promise<unknown>;
  onSaved?: (result: unknown) => void;
  onError?: (message: string) => void;
}

// A signature is a few lines, not paragraphs.
export const signatureLineBreaks = Extension.create({
  name: "signatureLineBreaks",
  addKeyboardShortcuts() {
    return { Enter: () => this.editor.commands.setHardBreak() };
  },
});

export const signaturePlaceholderText = "Name, title, phone number";

export const signaturePlaceholder = Extension.create({
  name: "signaturePlaceholder",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        props: {
          decorations: ({ doc }) => {
            const only = doc.firstChild;
            if (doc.childCount !== 1 || !only || !only.isTextblock || only.content.size !== 0) return null;
            return DecorationSet.create(doc, [
              Decoration.node(0, only.nodeSize, { class: "is-empty", "data-placeholder": signaturePlaceholderText }),
            ]);
          },
        },
      }),
    ];
  },
});

const signatureExtensions = [
  StarterKit.configure({
    heading: false,
    codeBlock: false,
    code: false,
    blockquote: false,
    horizontalRule: false,
    bulletList: false,
    orderedList: false,
    listItem: false,
    underline: false,
    listKeymap: false,
    trailingNode: false,
    link: { openOnClick: false, autolink: true },
  }),
  signatureLineBreaks,
  linkStart,
  signaturePlaceholder,
];

export function currentSignatureHtml(editor: Editor): string {
  return editor.isEmpty ? "" : editor.getHTML();
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function SignatureEditor({ label, html, autoFocus = false, save, onSaved, onError }: SignatureEditorProps) {
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const lastSaved = useRef(html);
  const handlers = useRef({ save, onSaved, onError });
  handlers.current = { save, onSaved, onError };

  const saveIfChanged = (current: string) => {
    if (current === lastSaved.current) return;
    lastSaved.current = current;
    const { save: send, onSaved: saved, onError: failed } = handlers.current;
    let pending: Promise<unknown>;
    try {
      pending = send(current);
    } catch (error) {
      failed?.(errorText(error));
      return;
    }
    pending.then(
      (result) => saved?.(result),
      (error: unknown) => failed?.(errorText(error)),
    );
  };
  const saveRef = useRef(saveIfChanged);
  saveRef.current = saveIfChanged;

  const editor = useEditor({
    extensions: signatureExtensions,
    content: html,
    autofocus: autoFocus ? "end" : false,
    shouldRerenderOnTransaction: false,
    editorProps: {
      attributes: {
        class: "quillpost-prose signature-field min-h-[3.75rem] px-2.5 py-2 text-sm",
        "aria-label": label,
        "aria-multiline": "true",
      },
    },
    onBlur: ({ editor: e }) => saveRef.current(currentSignatureHtml(e)),
  });

  // The last text is saved when the editor goes away.
  const editorRef = useRef(editor);
  editorRef.current = editor;
  useEffect(
    () => () => {
      const e = editorRef.current;
      if (!e.isDestroyed) saveRef.current(currentSignatureHtml(e));
    },
    [],
  );

  const marks = useEditorState({
    editor,
    selector: ({ editor: e }) => ({ bold: e?.isActive("bold") ?? false, italic: e?.isActive("italic") ?? false, link: e?.isActive("link") ?? false }),
  });

  const openLinkPrompt = () => {
    const href = editor.getAttributes("link").href;
    setPrompt({
      title: "Link URL",
      input: { placeholder: "https://", initialValue: typeof href === "string" && href ? href : "https://" },
      confirmLabel: "Apply",
      onConfirm: (address) => {
        if (!address) return;
        const chain = editor.chain().focus();
        if (editor.isActive("link")) chain.extendMarkRange("link");
        chain.setLink({ href: address }).run();
      },
    });
  };

  return (
    <div className="field overflow-hidden p-0">
      <div className="flex items-center gap-0.5 border-b border-line px-1 py-0.5">
        <IconButton size="sm" keepFocus label="Bold" icon={Bold} pressed={marks?.bold ?? false} onClick={() => editor.chain().focus().toggleBold().run()} />
        <IconButton size="sm" keepFocus label="Italic" icon={Italic} pressed={marks?.italic ?? false} onClick={() => editor.chain().focus().toggleItalic().run()} />
        <IconButton size="sm" keepFocus label="Link" icon={Link} pressed={marks?.link ?? false} onClick={openLinkPrompt} />
      </div>
      <EditorContent editor={editor} />
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
    </div>
  );
}

export default SignatureEditor;
