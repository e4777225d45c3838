// The composer's formatting toolbar, shown while the editor has the focus:
// text style, bold, italic, inline code and link. Its buttons leave the focus
// in the editor.
import { useState } from "react";
import { useEditorState } from "@tiptap/react";
import type { Editor } from "@tiptap/core";
import { Bold, Code, Italic, Link } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { linkPrompt } from "./linkDialog";
import { TextStyleMenu } from "./TextStyleMenu";

export interface FormattingToolbarProps {
  editor: Editor;
  visible: boolean;
}

function Divider() {
  return <span aria-hidden className="mx-1 h-5 w-px bg-line" />;
}

export function FormattingToolbar({ editor, visible }: FormattingToolbarProps) {
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const marks = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      bold: e?.isActive("bold") ?? false,
      italic: e?.isActive("italic") ?? false,
      code: e?.isActive("code") ?? false,
      link: e?.isActive("link") ?? false,
    }),
  });
  return (
    <>
      <div
        role="toolbar"
        aria-label="Formatting"
        aria-hidden={!visible}
        className={`flex items-center transition-opacity duration-150 ${visible ? "opacity-100" : "invisible opacity-0"}`}
      >
        <TextStyleMenu editor={editor} visible={visible} />
        <Divider />
        <IconButton size="md" untabbable keepFocus label="Bold" icon={Bold} pressed={marks?.bold ?? false} onClick={() => editor.chain().focus().toggleBold().run()} />
        <IconButton size="md" untabbable keepFocus label="Italic" icon={Italic} pressed={marks?.italic ?? false} onClick={() => editor.chain().focus().toggleItalic().run()} />
        <IconButton size="md" untabbable keepFocus label="Inline code" icon={Code} pressed={marks?.code ?? false} onClick={() => editor.chain().focus().toggleCode().run()} />
        <Divider />
        <IconButton size="md" untabbable keepFocus label="Link" icon={Link} pressed={marks?.link ?? false} onClick={() => setPrompt(linkPrompt(editor))} />
      </div>
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
    </>
  );
}
