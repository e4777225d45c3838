import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { CommandPalette } from "./CommandPalette";
import { paletteRows, shownActive, startsSection, stepActive, type PaletteCommand } from "./palette";

afterEach(cleanup);

function command(id: string, section: string, label: string, keywords?: string): PaletteCommand {
  return { id, section, label, keywords, run: vi.fn() };
}

const commands = [
  command("archive", "Thread", "Archive"),
  command("search-in", "Go to", "Searching tips", "help"),
  command("star", "Thread", "Star or unstar", "flag"),
  command("inbox", "Go to", "Inbox"),
  command("theme", "Look", "Toggle theme", "dark light"),
  command("records", "Records", "Open log"),
];

describe("filtering", () => {
  test("a query is trimmed and matched in any case against label, keywords and section", () => {
    const rows = paletteRows(commands, "  ARCH  ", () => {});
    expect(rows.map((r) => r.id)).toEqual(["archive", "search-in", "__search"]);
    expect(rows.at(-1)).toMatchObject({ section: "Search", label: "Search mail for \u201cARCH\u201d" });
    expect(paletteRows(commands, "FLAG").map((r) => r.id)).toEqual(["star"]);
    expect(paletteRows(commands, "go to").map((r) => r.id)).toEqual(["search-in", "inbox"]);
    // section text counts: "Records" holds "cord"
    expect(paletteRows(commands, "cord").map((r) => r.id)).toEqual(["records"]);
  });

  test("an empty or blank query keeps every command in order and offers no search", () => {
    expect(paletteRows(commands, "", () => {}).map((r) => r.id)).toEqual(commands.map((c) => c.id));
    expect(paletteRows(commands, "   ", () => {}).map((r) => r.id)).toEqual(commands.map((c) => c.id));
  });

  test("without a search action there is never a search row", () => {
    expect(paletteRows(commands, "arch").map((r) => r.id)).toEqual(["archive", "search-in"]);
    expect(paletteRows(commands, "zzz")).toEqual([]);
  });

  test("the search row hands over the trimmed text as typed", () => {
    const onSearch = vi.fn();
    paletteRows(commands, "  From:Ann  ", onSearch).at(-1)!.run();
    expect(onSearch).toHaveBeenCalledWith("From:Ann");
  });

  test("the active row wraps at both ends and never points past the list", () => {
    expect(stepActive(2, 1, 3)).toBe(0);
    expect(stepActive(0, -1, 3)).toBe(2);
    expect(stepActive(1, 1, 3)).toBe(2);
    expect(stepActive(7, 1, 3)).toBe(0);
    expect(stepActive(0, 1, 0)).toBe(0);
    expect(shownActive(4, 2)).toBe(1);
    expect(shownActive(4, 0)).toBe(0);
  });

  test("a heading starts each run of one section; the search row gets its own unless it follows Search", () => {
    const rows = paletteRows(
      [command("a", "Go to", "A one"), command("b", "Go to", "A two"), command("c", "Search", "A three")],
      "a",
      () => {},
    );
    expect(rows.map((_, i) => startsSection(rows, i))).toEqual([true, false, true, false]);
    const others = paletteRows([command("a", "Go to", "A one")], "a", () => {});
    expect(others.map((_, i) => startsSection(others, i))).toEqual([true, true]);
  });
});

describe("the palette dialog", () => {
  function open(onSearch?: (q: string) => void) {
    const onClose = vi.fn();
    const list = commands.map((c) => ({ ...c, run: vi.fn() }));
    render(<CommandPalette commands={list} onClose={onClose} onSearch={onSearch} />);
    const input = screen.getByPlaceholderText("Type a command or search…");
    return { onClose, list, input };
  }
  const activeLabel = () => document.querySelector('[aria-current="true"]')?.textContent;

  test("arrows move through the rows and wrap; Enter runs the active command, then closes", () => {
    const { onClose, list, input } = open();
    fireEvent.change(input, { target: { value: "t" } });
    const labels = [...document.querySelectorAll("[data-row]")].map((r) => r.textContent);
    expect(activeLabel()).toBe(labels[0]);
    fireEvent.keyDown(input, { key: "ArrowUp" });
    expect(activeLabel()).toBe(labels.at(-1));
    fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(activeLabel()).toBe(labels[0]);
    fireEvent.keyDown(input, { key: "ArrowDown" });
    const order: string[] = [];
    const chosen = list.find((c) => c.label === labels[1])!;
    chosen.run.mockImplementation(() => order.push("run"));
    onClose.mockImplementation(() => order.push("close"));
    fireEvent.keyDown(input, { key: "Enter" });
    expect(order).toEqual(["run", "close"]);
  });

  test("typing returns the active row to the first", () => {
    const { input } = open();
    for (let i = 0; i < 4; i++) fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(activeLabel()).toBe("Toggle theme");
    fireEvent.change(input, { target: { value: "o" } });
    expect(activeLabel()).toBe(document.querySelector('[data-row="0"]')?.textContent);
  });

  test("with nothing left it says so and Enter does nothing", () => {
    const { input, onClose } = open();
    fireEvent.change(input, { target: { value: "qqq" } });
    expect(screen.getByText("No matching commands")).toBeTruthy();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onClose).not.toHaveBeenCalled();
  });

  test("the search row runs the search with the query, then closes", () => {
    const onSearch = vi.fn();
    const { input, onClose } = open(onSearch);
    fireEvent.change(input, { target: { value: " qqq " } });
    expect(screen.getByText("Search")).toBeTruthy();
    fireEvent.click(screen.getByText("Search mail for \u201cqqq\u201d"));
    expect(onSearch).toHaveBeenCalledWith("qqq");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("the pointer makes a row active", () => {
    open();
    act(() => {
      fireEvent.mouseMove(screen.getByText("Inbox"));
    });
    expect(activeLabel()).toBe("Inbox");
  });

  test("the input has the focus on open; Escape closes without running anything", async () => {
    const { input, onClose, list } = open(() => {});
    await waitFor(() => expect(document.activeElement).toBe(input));
    fireEvent.change(input, { target: { value: "arch" } });
    fireEvent.keyDown(input, { key: "Escape" });
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(list.every((c) => (c.run as ReturnType<typeof vi.fn>).mock.calls.length === 0)).toBe(true);
  });

  test("a click on a row runs that command, then closes", () => {
    const order: string[] = [];
    const list = commands.map((c) => ({ ...c, run: () => order.push(`run ${c.id}`) }));
    render(<CommandPalette commands={list} onClose={() => order.push("close")} />);
    fireEvent.click(screen.getByText("Inbox"));
    expect(order).toEqual(["run inbox", "close"]);
  });
});
