import { expect, test } from "vitest";
import { Receipt } from "lucide-react";
import { categoryChipClass, categoryDotClass, categoryMeta } from "./categoryMeta";

const custom = [{ id: "clients", name: "Clients", color: "rose", icon: "briefcase" }];

test.each([
  { id: "receipts", want: { id: "receipts", label: "Receipts", chip: categoryChipClass, dot: categoryDotClass, icon: Receipt } },
  // The stored colour is not drawn: one neutral style for all.
  { id: "clients", want: { id: "clients", label: "Clients", chip: categoryChipClass, dot: categoryDotClass } },
  { id: "gone-away", want: undefined },
  { id: undefined, want: undefined },
])("$id", ({ id, want }) => {
  expect(categoryMeta(id, custom)).toEqual(want);
});
