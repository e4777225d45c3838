// A single Markdown file given to the composer: put its text into the
// message as rich content, or attach the file as it is.
import { FileText, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { readFileBase64 } from "./attachments";
import { markdownToHtml } from "./markdown";

export function isMarkdownFile(file: { name: string; type: string }): boolean {
  return /\.(?:md|markdown)$/i.test(file.name) || file.type === "text/markdown";
}

// The attachment record of a file added in the composer.
export interface LocalAttachment {
  attachmentId: string;
  filename: string;
  mimeType: string;
  size: number;
  // The bytes in Base64, without a "data:" prefix.
  data: string;
}

export async function markdownFileAttachment(file: File): Promise<LocalAttachment> {
  return {
    attachmentId: `local:${crypto.randomUUID()}`,
    filename: file.name,
    mimeType: file.type || "text/markdown",
    size: file.size,
    data: await readFileBase64(file),
  };
}

export interface MarkdownFileQuestionProps {
  file: File;
  // The file's text as HTML, to insert at the selection.
  onInsertHtml: (html: string) => void;
  onAttach: (attachment: LocalAttachment) => void;
  onClose: () => void;
}

export function MarkdownFileQuestion({ file, onInsertHtml, onAttach, onClose }: MarkdownFileQuestionProps) {
  // A file that cannot be read adds nothing.
  const insert = () => {
    onClose();
    file.text().then((text) => onInsertHtml(markdownToHtml(text)), () => {});
  };
  const attach = () => {
    onClose();
    markdownFileAttachment(file).then(onAttach, () => {});
  };
  return (
    <div role="group" aria-label="Markdown file" className="flex items-center gap-2 rounded-md border border-line bg-hover/40 px-3 py-1.5 text-[13px]">
      <FileText size={15} aria-hidden className="shrink-0 text-muted" />
      <span className="min-w-0 flex-1 truncate">{file.name}: put its text in the message, or attach the file?</span>
      <button type="button" className="rounded-md px-2 py-1 font-medium text-accent hover:bg-hover" onClick={insert}>
        Insert text
      </button>
      <button type="button" className="rounded-md px-2 py-1 text-muted hover:bg-hover hover:text-ink" onClick={attach}>
        Attach
      </button>
      <IconButton label="Neither" icon={X} size="sm" onClick={onClose} />
    </div>
  );
}
