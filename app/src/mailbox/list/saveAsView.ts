// "Save as view" of the search line: the query becomes a smart folder under
// the name asked for here, until the smart-folder builder takes this over.
import type { PromptConfig } from "../../core/PromptDialog";
import type { Mailbox } from "../model/Mailbox";
import { createSmartFolderFromSearch } from "../sidebar/sidebarEdits";
import { randomSmartFolderExample } from "../sidebar/smartFolderExamples";

export function saveAsViewPrompt(box: Mailbox, query: string): PromptConfig {
  return {
    title: "Save as view",
    description: query,
    input: { label: "Name", placeholder: randomSmartFolderExample().name },
    confirmLabel: "Save",
    onConfirm: (name) => void createSmartFolderFromSearch(box, name, query),
  };
}
