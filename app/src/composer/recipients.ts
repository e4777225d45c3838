// The composer's recipient fields as values: chips and the text being typed,
// what goes out, committing a typed address or a suggestion, and moving a
// chip from one field to another.
import { parseAddressList, splitNameAndAddress } from "../reader/addresses";

export type RecipientKind = "to" | "cc" | "bcc";

export const recipientKinds: readonly RecipientKind[] = ["to", "cc", "bcc"];

export const recipientFieldLabels: Readonly<Record<RecipientKind, string>> = { to: "To", cc: "Cc", bcc: "Bcc" };

// The drag data type of a chip being moved between fields.
export const recipientDragType = "application/x-quillpost-recipient";

export interface RecipientFieldState {
  // One recipient each, as entered: an address, or a name and <address>.
  chips: readonly string[];
  // The text being typed.
  draft: string;
}

export type RecipientFields = Readonly<Record<RecipientKind, RecipientFieldState>>;

export interface ContactSuggestion {
  email: string;
  name: string;
}

export function fieldFromText(text: string | undefined): RecipientFieldState {
  return { chips: parseAddressList(text ?? ""), draft: "" };
}

// What the field sends: chips and the typed text, trimmed, empty ones dropped.
export function recipientsText(field: RecipientFieldState): string {
  return [...field.chips, field.draft]
    .map((entry) => entry.trim())
    .filter((entry) => entry !== "")
    .join(", ");
}

export function hasRecipients(field: RecipientFieldState): boolean {
  return field.chips.length > 0 || field.draft.trim() !== "";
}

// Whether a typed text already is an address (then Enter takes it as typed).
export function looksLikeAddress(text: string): boolean {
  return /\S+@\S+\.\S+/.test(text);
}

export function suggestionChip(s: ContactSuggestion): string {
  return s.name ? `${s.name} <${s.email}>` : s.email;
}

// What Enter (or ",") does with the typed text: the highlighted suggestion
// when the text is no address and suggestions are shown for this field, else
// the text itself as a chip. Null: nothing to add.
export function committedChip(
  draft: string,
  suggestions: readonly ContactSuggestion[],
  highlighted: number,
  suggestionsForThisField: boolean,
): string | null {
  const text = draft.trim();
  if (!looksLikeAddress(text) && suggestionsForThisField && suggestions.length > 0) {
    const index = Math.min(Math.max(highlighted, 0), suggestions.length - 1);
    return suggestionChip(suggestions[index]!);
  }
  return text === "" ? null : text;
}

// A chip moved from one field to the end of another; dropped instead when
// the target already holds the address (case ignored). Null: nothing moves.
export function movedChip(fields: RecipientFields, from: RecipientKind, index: number, to: RecipientKind): RecipientFields | null {
  if (from === to) return null;
  const chip = fields[from].chips[index];
  if (chip === undefined) return null;
  const address = splitNameAndAddress(chip).email.toLowerCase();
  const present = fields[to].chips.some((c) => splitNameAndAddress(c).email.toLowerCase() === address);
  return {
    ...fields,
    [from]: { ...fields[from], chips: fields[from].chips.filter((_, i) => i !== index) },
    [to]: present ? fields[to] : { ...fields[to], chips: [...fields[to].chips, chip] },
  };
}
