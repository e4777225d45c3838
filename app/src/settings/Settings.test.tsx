import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { default: Settings } = await import("./Settings");
type Props = Parameters<typeof Settings>[0];

beforeEach(() => {
  localStorage.clear();
  sidecar.calls.length = 0;
  sidecar.answer({
    "mail.settings": () => ({ readOnArchive: false }),
    // The Rules page reads its rules, the muted conversations and whether rules may be described.
    "rules.list": () => [],
    "mutes.list": () => [],
    "signatures.list": () => [],
    "calendar.events": () => ({ events: [], accounts: [] }),
    "calendar.subscriptions": () => ({ subscriptions: [] }),
    "ai.status": () => ({ configured: false, chosen: false, features: {}, enabled: {}, providers: [] }),
    "files.clouds": () => ({ storage: [] }),
    "ai.usage": () => ({ lines: [] }),
  });
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

function props(overrides: Partial<Props> = {}): Props {
  return {
    accounts: [{ id: 1, email: "maya@example.org", provider: "gmail" }],
    addingAccount: false,
    onAddAccount: vi.fn(),
    onReconnect: vi.fn(),
    onClose: vi.fn(),
    onAccountRemoved: vi.fn(),
    onAccountChanged: vi.fn(),
    folders: [],
    categories: [],
    onRulesRan: vi.fn(),
    onAiKeyChanged: vi.fn(),
    ...overrides,
  };
}

const selectedTab = () => screen.getByRole("tab", { selected: true }).textContent;

test.each([
  ["rules", "Rules"],
  ["ai", "AI"],
  ["shortcuts", "Shortcuts"],
  // Storage is a heading inside the Accounts page, not a page of its own.
  ["storage", "General"],
  ["nothing-like-it", "General"],
  [null, "General"],
])("opening with the page %j shows %s, headed by its title", async (page, title) => {
  render(<Settings {...props({ page })} />);
  expect(selectedTab()).toBe(title);
  expect(screen.getByRole("heading", { level: 2, name: title })).toBeTruthy();
  await waitFor(() => expect(sidecar.callsOf("mail.settings")).toBe(title === "General" ? 1 : 0));
});

test("the same page again keeps the tab the user chose; a new page switches the open Settings", () => {
  const p = props({ page: "ai" });
  const { rerender } = render(<Settings {...p} />);
  fireEvent.click(screen.getByRole("tab", { name: "Privacy" }));
  expect(selectedTab()).toBe("Privacy");
  rerender(<Settings {...p} page="ai" />);
  expect(selectedTab()).toBe("Privacy");
  rerender(<Settings {...p} page="rules" />);
  expect(selectedTab()).toBe("Rules");
  // An unknown value leaves the selection alone.
  rerender(<Settings {...p} page="storage" />);
  expect(selectedTab()).toBe("Rules");
});

test("only the chosen page is built, and choosing another shows it from its top", () => {
  render(<Settings {...props({ page: "appearance" })} />);
  expect(screen.getByRole("switch", { name: "Show line separator" })).toBeTruthy();
  const scroller = screen.getByRole("tabpanel").closest<HTMLElement>(".overflow-y-auto")!;
  scroller.scrollTop = 640;
  fireEvent.click(screen.getByRole("tab", { name: "Shortcuts" }));
  expect(scroller.scrollTop).toBe(0);
  expect(screen.queryByRole("switch", { name: "Show line separator" })).toBeNull();
  expect(screen.getAllByRole("tabpanel")).toHaveLength(1);
});

test("the tab list is a named navigation region, and the close button closes", () => {
  const p = props();
  render(<Settings {...p} />);
  const nav = screen.getByRole("navigation", { name: "Settings sections" });
  expect(nav.querySelectorAll('[role="tab"]')).toHaveLength(10);
  fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
  expect(p.onClose).toHaveBeenCalledTimes(1);
});

test("every page shows more than its heading", async () => {
  for (const page of ["general", "appearance", "notifications", "privacy", "shortcuts", "accounts", "signatures", "calendar", "ai", "rules"]) {
    const { unmount } = render(<Settings {...props({ page })} />);
    const panel = screen.getByRole("tabpanel");
    const heading = panel.querySelector("h2");
    expect(heading?.id, page).toBe(`settings-${page}`);
    await waitFor(() => expect(panel.textContent!.length, page).toBeGreaterThan(heading!.textContent!.length));
    unmount();
  }
});
