// The bench page: the composer's editor holding a draft, and the time the
// outgoing HTML of that draft takes. Built with the page's own modules.
import { Editor } from "@tiptap/core";
import { composerExtensions } from "../../app/src/composer/composerExtensions";
import { outgoingHtml } from "../../app/src/composer/outgoingHtml";

export interface OutgoingFigures {
  editorChars: number;
  htmlChars: number;
  codeBlocks: number;
  runsMs: number[];
}

async function measure(draft: string, pickBase: string, runs: number): Promise<OutgoingFigures> {
  const element = document.createElement("div");
  document.body.append(element);
  const editor = new Editor({ element, extensions: composerExtensions(pickBase), content: draft });
  const html = editor.getHTML();
  const runsMs: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    outgoingHtml(html);
    runsMs.push(performance.now() - start);
    // Let the page breathe between runs, as sends are far apart.
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const figures = {
    editorChars: editor.state.doc.textContent.length,
    htmlChars: html.length,
    codeBlocks: editor.$nodes("codeBlock")?.length ?? 0,
    runsMs,
  };
  editor.destroy();
  return figures;
}

Object.assign(window, { __outgoingBench: measure });
