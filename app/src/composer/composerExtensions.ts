// The composer editor's extensions, in order, and what counts as content.
import type { Editor, Extensions } from "@tiptap/core";
import CodeBlockLowlight from "@tiptap/extension-code-block-lowlight";
import Image from "@tiptap/extension-image";
import { Table, TableCell, TableHeader, TableRow } from "@tiptap/extension-table";
import TaskItem from "@tiptap/extension-task-item";
import TaskList from "@tiptap/extension-task-list";
import StarterKit from "@tiptap/starter-kit";
import { pickBaseUrl } from "../calendar/pickTime";
import { CodeBlockView } from "./CodeBlockView";
import { composerLowlight } from "./codeLanguages";
import { ComposerImageView } from "./ComposerImageView";
import { linkStart } from "./linkStart";
import { pickLinks } from "./pickLinks";
import { signatureNode } from "./signature";
import { timeButtons } from "./timeButtons";

const composerCodeBlock = CodeBlockLowlight.extend({
  addNodeView() {
    return ({ node, editor, getPos }) => new CodeBlockView({ node, editor, getPos });
  },
});

const composerImage = Image.extend({
  addNodeView() {
    return ({ node }) => new ComposerImageView(node);
  },
});

// `pickBase` is the pick-a-time service's base address (a build setting).
export function composerExtensions(pickBase: string = pickBaseUrl): Extensions {
  return [
    StarterKit.configure({
      codeBlock: false,
      link: { openOnClick: false, autolink: true },
      underline: false,
      listKeymap: false,
      trailingNode: false,
    }),
    composerCodeBlock.configure({ lowlight: composerLowlight }),
    composerImage.configure({ allowBase64: true, HTMLAttributes: { style: "max-width:100%;height:auto" } }),
    Table.configure({ resizable: false }),
    TableRow,
    TableHeader,
    TableCell,
    TaskList,
    TaskItem.configure({ nested: true }),
    signatureNode,
    timeButtons.configure({ pickBase }),
    pickLinks.configure({ pickBase }),
    linkStart,
  ];
}

export function hasBodyContent(editor: Editor): boolean {
  let content = false;
  editor.state.doc.forEach((node) => {
    if (node.type.name === "signature") return;
    if (node.type.name !== "paragraph" || node.childCount > 0) content = true;
  });
  return content;
}
