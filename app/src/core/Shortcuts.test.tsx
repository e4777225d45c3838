import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { rebindShortcut, reloadKeymap, shortcutTable } from "./keymap";
import { Shortcuts, shortcutSheetGroups } from "./Shortcuts";

beforeEach(() => {
  localStorage.clear();
  reloadKeymap();
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  reloadKeymap();
});

test("four groups: the two of the table in table order, the fixed keys, then the keys of search", () => {
  const groups = shortcutSheetGroups();
  expect(groups.map((g) => g.title)).toEqual(["Navigate", "Email", "Fixed", "In search"]);
  for (const group of ["Navigate", "Email"] as const) {
    expect(groups.find((g) => g.title === group)!.rows.map((r) => r.label)).toEqual(
      shortcutTable.filter((d) => d.group === group).map((d) => d.label),
    );
  }
  expect(groups[2]!.rows).toEqual([
    { label: "Next or previous inbox filter", keys: ["Tab", "Shift+Tab"] },
    { label: "Close, or clear the selection", keys: ["Esc"] },
    { label: "Send, in the composer", keys: ["Ctrl", "Enter"] },
  ]);
  expect(groups[3]!.rows).toEqual([
    { label: "Accept the suggestion", keys: ["Tab"] },
    { label: "Next suggestion", keys: ["§"] },
  ]);
});

test("the sheet shows the keys as they are when it opens; a shortcut whose keys were taken shows No key", () => {
  rebindShortcut("next", "e");
  render(<Shortcuts onClose={() => {}} />);
  const dialog = screen.getByRole("dialog", { name: "Keyboard shortcuts" });
  const row = (label: string) => within(dialog).getByText(label).parentElement!;
  expect(row("Archive").textContent).toBe("ArchiveNo key");
  expect(row("Next message").textContent).toBe("Next messageE");
  expect(row("Delete (to Trash)").textContent).toBe("Delete (to Trash)BackspaceorDelete");
  expect(row("Get new mail and events").textContent).toBe("Get new mail and eventsCtrlShiftN");
});

test("its Esc button and the Escape key close it", async () => {
  const onClose = vi.fn();
  render(<Shortcuts onClose={onClose} />);
  const esc = screen.getByRole("button", { name: "Esc" });
  esc.click();
  expect(onClose).toHaveBeenCalledTimes(1);
  await waitFor(() => expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true));
  document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  await waitFor(() => expect(onClose).toHaveBeenCalledTimes(2));
});
