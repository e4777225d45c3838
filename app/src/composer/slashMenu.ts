// When the slash menu is open: a "/" typed at the start of a word, followed
// only by letters and digits, and not dismissed at that spot.
import type { EditorState } from "@tiptap/pm/state";

export interface SlashQuery {
  // Document position of the "/".
  from: number;
  query: string;
}

export interface SlashMenuState extends SlashQuery {
  left: number;
  top: number;
  bottom: number;
}

const slashAtWordStart = /(?:^|\s)\/([A-Za-z0-9]*)$/;

export type SlashResult =
  // Open at this "/".
  | { kind: "open"; slash: SlashQuery }
  // No "/" being typed: any remembered dismissal can be forgotten.
  | { kind: "none" }
  // Closed, but a remembered dismissal still holds.
  | { kind: "closed" };

export function slashQuery(state: EditorState, dismissedAt: number | null): SlashResult {
  const { selection } = state;
  if (!selection.empty || selection.$from.parent.type.name === "codeBlock") return { kind: "closed" };
  const { $from } = selection;
  const before = $from.parent.textBetween(0, $from.parentOffset, undefined, "\uFFFC");
  const match = slashAtWordStart.exec(before);
  if (!match) return { kind: "none" };
  const query = match[1]!;
  const from = selection.from - query.length - 1;
  if (dismissedAt === from) return { kind: "closed" };
  return { kind: "open", slash: { from, query } };
}

export interface SlashPlacement {
  left: number;
  top?: number;
  bottom?: number;
}

export const slashMenuWidth = 256;
export const slashMenuMaxHeight = 320;
const gap = 6;

// Below the caret, or above it when there is no room below.
export function slashMenuPlacement(
  caret: { left: number; top: number; bottom: number },
  windowWidth: number,
  windowHeight: number,
): SlashPlacement {
  const left = Math.min(caret.left, windowWidth - 280);
  if (caret.bottom + gap + slashMenuMaxHeight > windowHeight) return { left, bottom: windowHeight - (caret.top - gap) };
  return { left, top: caret.bottom + gap };
}
