import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { layoutStore, railHoverExpandStore } from "../../core/preferences";
import { MailboxFrame } from "./MailboxFrame";
import { useMailboxLayout, type MailboxLayout } from "./useMailboxLayout";

// A window whose width the test sets; the narrow query follows it.
let width = 1280;
const queryListeners = new Set<() => void>();
function setWidth(next: number) {
  act(() => {
    width = next;
    for (const l of [...queryListeners]) l();
  });
}

beforeEach(() => {
  width = 1280;
  window.matchMedia = ((query: string) => ({
    get matches() {
      return query === "(max-width: 799px)" && width <= 799;
    },
    media: query,
    addEventListener: (_: string, l: () => void) => queryListeners.add(l),
    removeEventListener: (_: string, l: () => void) => queryListeners.delete(l),
  })) as unknown as typeof window.matchMedia;
  localStorage.clear();
  layoutStore.reload();
  railHoverExpandStore.reload();
});

afterEach(() => {
  cleanup();
  queryListeners.clear();
  Reflect.deleteProperty(window, "matchMedia");
  vi.useRealTimers();
});

let layout!: MailboxLayout;

function Host({ reader = false }: { reader?: boolean }) {
  layout = useMailboxLayout();
  return (
    <MailboxFrame
      layout={layout}
      rail={<p>rail</p>}
      header={null}
      banners={null}
      list={<p>list</p>}
      reader={reader ? <p>reader</p> : null}
      composer={null}
      composerSize="full"
      composerOver={false}
      fullView={false}
      drawer={null}
      drawerShown={false}
    />
  );
}

const stored = () => JSON.parse(localStorage.getItem("quillpost.layout") ?? "null") as Record<string, unknown> | null;

test("in a narrow window the stored full rail shows icons; cycling there leaves the stored mode; widening brings it back", () => {
  render(<Host />);
  expect(layout.railMode).toBe("full");
  setWidth(700);
  expect(layout.railMode).toBe("icons");
  act(() => layout.cycleRail());
  expect(layout.railMode).toBe("hidden");
  expect(stored()).toBeNull();
  setWidth(1000);
  expect(layout.railMode).toBe("full");
  // The mode chosen while narrow is gone with the narrow window.
  setWidth(700);
  expect(layout.railMode).toBe("icons");
});

test("dragging the rail: below 100 px it turns to icons and keeps the width of before; past 100 px full comes back", () => {
  localStorage.setItem("quillpost.layout", JSON.stringify({ foldersWidth: 220, railMode: "full" }));
  layoutStore.reload();
  render(<Host />);
  act(() => layout.resizeRailStart());
  act(() => layout.resizeRail(-100));
  expect([layout.railMode, layout.prefs.foldersWidth]).toEqual(["full", 150]);
  act(() => layout.resizeRail(-30));
  expect([layout.railMode, layout.prefs.foldersWidth]).toEqual(["icons", 220]);
  expect(stored()).toEqual({ foldersWidth: 220, listFraction: 0.5, composeFraction: 0.5, railMode: "icons" });
  act(() => layout.resizeRail(60));
  expect([layout.railMode, layout.prefs.foldersWidth]).toEqual(["full", 220]);
  act(() => layout.resizeEnd());
  expect(layout.resizing).toBe(false);
});

test("with the rail hidden, resting on the window's left 8 px opens it after 120 ms; leaving closes it after 250 ms", () => {
  vi.useFakeTimers();
  localStorage.setItem("quillpost.layout", JSON.stringify({ railMode: "hidden" }));
  layoutStore.reload();
  const { container } = render(<Host />);
  const strip = container.querySelector("[data-rail-hover-strip]")!;
  expect((strip as HTMLElement).style.width).toBe("8px");
  // Hidden and closed: out of reach of assistive technology.
  expect(container.querySelector("[data-rail-mode]")!.getAttribute("aria-hidden")).toBe("true");
  fireEvent.mouseEnter(strip);
  act(() => void vi.advanceTimersByTime(119));
  expect(layout.hover.open).toBe(false);
  act(() => void vi.advanceTimersByTime(1));
  expect(layout.hover.open).toBe(true);
  expect(container.querySelector("[data-rail-mode]")!.getAttribute("aria-hidden")).toBeNull();
  fireEvent.mouseLeave(strip);
  act(() => void vi.advanceTimersByTime(250));
  expect([layout.hover.open, layout.hover.floating]).toEqual([false, true]);
  act(() => void vi.advanceTimersByTime(250));
  expect(layout.hover.floating).toBe(false);
});

test("no hover expansion when the switch is off", () => {
  vi.useFakeTimers();
  localStorage.setItem("quillpost.layout", JSON.stringify({ railMode: "hidden" }));
  localStorage.setItem("quillpost.railHoverExpand", "0");
  layoutStore.reload();
  railHoverExpandStore.reload();
  const { container } = render(<Host />);
  expect(container.querySelector("[data-rail-hover-strip]")).toBeNull();
  fireEvent.mouseEnter(container.querySelector("[data-rail-mode]")!);
  act(() => void vi.advanceTimersByTime(500));
  expect(layout.hover.open).toBe(false);
});

test("a stored list share of 0.9 is used as it is until the handle is dragged, which bounds it to 0.75", () => {
  localStorage.setItem("quillpost.layout", JSON.stringify({ listFraction: 0.9 }));
  layoutStore.reload();
  render(<Host reader />);
  const list = screen.getByRole("region", { name: "List" });
  const reader = screen.getByRole("region", { name: "Reader pane" });
  expect(list.style.flexGrow).toBe("0.9");
  expect(list.style.minWidth).toBe("208px");
  const box = (w: number) => ({ width: w, height: 600, top: 0, left: 0, right: w, bottom: 600, x: 0, y: 0, toJSON: () => ({}) });
  vi.spyOn(list, "getBoundingClientRect").mockReturnValue(box(900));
  vi.spyOn(reader, "getBoundingClientRect").mockReturnValue(box(100));
  const handles = screen.getAllByRole("separator");
  // The rail's handle comes first, then the one between list and reader.
  fireEvent.mouseDown(handles[1]!, { clientX: 500 });
  expect(layout.resizing).toBe(true);
  fireEvent.mouseMove(window, { clientX: 510 });
  fireEvent.mouseUp(window);
  expect(layout.prefs.listFraction).toBe(0.75);
  expect(list.style.flexGrow).toBe("0.75");
  expect(layout.resizing).toBe(false);
});
