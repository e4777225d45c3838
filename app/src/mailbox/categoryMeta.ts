// How a category is named and coloured in the list's chips.
import type { Category } from "./api";
import { categoryLabel } from "./views";

export interface CategoryMeta {
  id: string;
  label: string;
  // Classes of the chip.
  chip: string;
}

export function categoryMeta(id: string | undefined, categories: readonly Category[]): CategoryMeta | undefined {
  if (id === undefined) return undefined;
  return {
    id,
    label: categoryLabel(id, categories) ?? id,
    chip: "bg-[color-mix(in_oklab,var(--accent)_16%,transparent)] text-ink",
  };
}
