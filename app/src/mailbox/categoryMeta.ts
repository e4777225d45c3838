// How a category is named and drawn: every category, built-in or the user's,
// in one neutral style (a custom category's stored colour is kept, not used).
import { Bell, Newspaper, Receipt, Reply, Tag, type LucideIcon } from "lucide-react";
import type { Category } from "./api";
import { builtInCategories } from "./views";

export const categoryChipClass = "border-neutral-500/25 bg-neutral-500/10 text-neutral-700 dark:text-neutral-300";
export const categoryDotClass = "bg-neutral-400";
export const categoryIconClass = "text-neutral-400";

export const builtInCategoryIcons: Readonly<Record<string, LucideIcon>> = {
  "needs-reply": Reply,
  notifications: Bell,
  newsletters: Newspaper,
  receipts: Receipt,
  other: Tag,
};

export interface CategoryMeta {
  id: string;
  label: string;
  // Classes of the chip and of the dot.
  chip: string;
  dot: string;
  // Built-in categories only.
  icon?: LucideIcon;
}

// Built-in first, then the user's; undefined for an id that is neither.
export function categoryMeta(id: string | undefined, categories: readonly Category[]): CategoryMeta | undefined {
  if (id === undefined) return undefined;
  const style = { id, chip: categoryChipClass, dot: categoryDotClass };
  const builtIn = builtInCategories.find((c) => c.id === id);
  if (builtIn) return { ...style, label: builtIn.label, icon: builtInCategoryIcons[id] };
  const custom = categories.find((c) => c.id === id);
  return custom ? { ...style, label: custom.name } : undefined;
}
