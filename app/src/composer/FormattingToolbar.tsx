// The composer's formatting toolbar, shown while the editor has the focus:
// text style, bold, italic, inline code and link. Its buttons leave the focus
// in the editor.
import { useState } from "react";
import { useEditorState } from "@tiptap/react";
import type { Editor } from "@tiptap/core";
import { Bold, Code, Italic, Link, type LucideIcon } from "lucide-react";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { linkPrompt } from "./linkDialog";
import { TextStyleMenu } from "./TextStyleMenu";

export interface FormattingToolbarProps {
  editor: Editor;
  visible: boolean;
}

function ToolButton({
  label,
  icon: Icon,
  active,
  onPress,
}: {
  label: string;
  icon: LucideIcon;
  active: boolean;
  onPress: () => void;
}) {
  return (
    <button
      type="button"
      tabIndex={-1}
      title={label}
      aria-label={label}
      aria-pressed={active}
      className={`flex size-8 items-center justify-center rounded-md hover:bg-hover hover:text-ink ${active ? "bg-hover text-ink" : "text-muted"}`}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPress}
    >
      <Icon size={15} aria-hidden />
    </button>
  );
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
        <ToolButton label="Bold" icon={Bold} active={marks?.bold ?? false} onPress={() => editor.chain().focus().toggleBold().run()} />
        <ToolButton label="Italic" icon={Italic} active={marks?.italic ?? false} onPress={() => editor.chain().focus().toggleItalic().run()} />
        <ToolButton label="Inline code" icon={Code} active={marks?.code ?? false} onPress={() => editor.chain().focus().toggleCode().run()} />
        <Divider />
        <ToolButton label="Link" icon={Link} active={marks?.link ?? false} onPress={() => setPrompt(linkPrompt(editor))} />
      </div>
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
    </>
  );
}
