import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { CalendarAccountState } from "../calendar/calendarSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { CalendarSettings, calendarAccountHelp, calendarImportTargets } = await import("./CalendarSettings");
const { calendarPrefsStore } = await import("../core/preferences");
const { setSecondZone } = await import("../calendar/calendarPrefs");
const { setMenuBarAgenda, setMenuBarName, setMenuBarTime } = await import("../calendar/noticePrefs");

const accounts = [
  { id: 1, email: "maya@gmail.example", name: "Maya", provider: "gmail" },
  { id: 2, email: "maya@studio.example", provider: "imap" },
  { id: 3, email: "maya@icloud.example", name: "Maya iCloud", provider: "icloud" },
];

const state = (s: Partial<CalendarAccountState> & Pick<CalendarAccountState, "accountId">): CalendarAccountState => ({
  provider: "gmail",
  state: "ready",
  ...s,
});

beforeEach(() => {
  sidecar.methods = {};
  sidecar.answer({ "calendar.subscriptions": () => ({ subscriptions: [] }) });
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
  setMenuBarAgenda(true);
  setMenuBarName(true);
  setMenuBarTime(true);
  setSecondZone(null);
});
afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

test.each<[string, CalendarAccountState, string]>([
  ["unsupported wins over an error", state({ accountId: 2, provider: "imap", state: "unsupported", error: "x" }),
    "Quillpost reads calendars from Gmail, iCloud and Outlook accounts."],
  ["an error wins over needs-access", state({ accountId: 1, state: "needs-access", error: "Token expired" }), "Token expired"],
  ["Google needs access", state({ accountId: 1, state: "needs-access" }),
    "Connecting asks Google to let Quillpost see and add events."],
  ["Microsoft needs access", state({ accountId: 1, provider: "outlook", state: "needs-access" }),
    "Connecting asks Microsoft to let Quillpost see and add events."],
  ["iCloud names no provider", state({ accountId: 3, provider: "icloud", state: "needs-access" }),
    "Connecting asks the provider to let Quillpost see and add events."],
  ["no count", state({ accountId: 1 }), "No events in the next 7 days."],
  ["zero", state({ accountId: 1, events: 0 }), "No events in the next 7 days."],
  ["one", state({ accountId: 1, events: 1 }), "1 event in the next 7 days."],
  ["many", state({ accountId: 1, events: 12 }), "12 events in the next 7 days."],
])("help: %s", (_, entry, help) => {
  expect(calendarAccountHelp(entry)).toBe(help);
});

test("import targets are the ready calendars of providers that hold events", () => {
  const targets = calendarImportTargets(
    [
      state({ accountId: 1 }),
      state({ accountId: 2, provider: "imap", state: "unsupported" }),
      state({ accountId: 3, provider: "icloud", state: "needs-access" }),
      state({ accountId: 4, provider: "outlook" }),
      state({ accountId: 5, provider: "icloud" }),
    ],
    [...accounts, { id: 5, email: "", provider: "icloud" }],
  );
  expect(targets).toEqual([
    { id: 1, label: "Maya" },
    { id: 4, label: "Calendar" },
    { id: 5, label: "Calendar" },
  ]);
});

test("a failed first read shows only the error", async () => {
  sidecar.answer({
    "calendar.events": () => {
      throw new Error("The calendar store is locked");
    },
  });
  render(<CalendarSettings accounts={accounts} />);
  expect((await screen.findByRole("alert")).textContent).toBe("The calendar store is locked");
  expect(screen.queryByText("Event reminders")).toBeNull();
  expect(screen.queryByText("Maya")).toBeNull();
});

test("rows follow the answer's order, skip unknown accounts and show each state", async () => {
  sidecar.answer({
    "calendar.events": () => ({
      events: [],
      accounts: [
        state({ accountId: 2, provider: "imap", state: "unsupported" }),
        state({ accountId: 9 }),
        state({ accountId: 1, events: 1, error: "Rate limited" }),
      ],
    }),
  });
  const { container } = render(<CalendarSettings accounts={accounts} />);
  await screen.findByText("Not available");
  const rows = [...container.querySelectorAll("[data-settings-row]")].slice(0, 2).map((r) => r.textContent);
  expect(rows[0]).toContain("maya@studio.example");
  expect(rows[1]).toBe("MayaRate limitedCan't read");
  expect(sidecar.calls.filter((c) => c.method === "calendar.events").map((c) => c.params)).toEqual([{ days: 7 }]);
});

describe("connecting", () => {
  const needsAccess = [
    state({ accountId: 1, state: "needs-access" }),
    state({ accountId: 3, provider: "icloud", state: "needs-access" }),
  ];

  test("waits for the browser, disables every Connect, then reloads", async () => {
    let ready = false;
    let finish!: () => void;
    sidecar.answer({
      "calendar.events": () => ({
        events: [],
        accounts: ready ? [state({ accountId: 1, events: 2 }), needsAccess[1]] : needsAccess,
      }),
      "calendar.connect": () =>
        new Promise<void>((resolve) => {
          finish = () => {
            ready = true;
            resolve();
          };
        }),
    });
    render(<CalendarSettings accounts={accounts} />);
    const buttons = await screen.findAllByRole("button", { name: "Connect" });
    fireEvent.click(buttons[1]);
    expect((await screen.findByRole("button", { name: "Waiting for the browser…" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Connect" }) as HTMLButtonElement).disabled).toBe(true);
    expect(sidecar.calls.find((c) => c.method === "calendar.connect")?.params).toEqual({ accountId: 3 });
    finish();
    expect(await screen.findByText("Connected")).toBeTruthy();
    expect(screen.getByText("2 events in the next 7 days.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Connect" }) as HTMLButtonElement).disabled).toBe(false);
  });

  test("a refusal shows its message and the button comes back", async () => {
    sidecar.answer({
      "calendar.events": () => ({ events: [], accounts: needsAccess }),
      "calendar.connect": () => {
        throw new Error("Google did not give access");
      },
    });
    render(<CalendarSettings accounts={accounts} />);
    fireEvent.click((await screen.findAllByRole("button", { name: "Connect" }))[0]);
    expect((await screen.findByRole("alert")).textContent).toBe("Google did not give access");
    await waitFor(() => expect((screen.getAllByRole("button", { name: "Connect" })[0] as HTMLButtonElement).disabled).toBe(false));
    expect(sidecar.calls.filter((c) => c.method === "calendar.events")).toHaveLength(1);
  });
});

describe("preferences", () => {
  beforeEach(() => {
    sidecar.answer({ "calendar.events": () => ({ events: [], accounts: [state({ accountId: 1 })] }) });
  });

  test("the menu-bar parts show only under the switch that holds them", async () => {
    render(<CalendarSettings accounts={accounts} />);
    const name = () => screen.queryByRole("switch", { name: "Show event name" });
    const time = () => screen.queryByRole("switch", { name: "Show time" });
    fireEvent.click(await screen.findByRole("switch", { name: "Show event name" }));
    expect(name()).not.toBeNull();
    expect(time()).toBeNull();
    fireEvent.click(name()!);
    expect(time()).not.toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Next event in the menu bar" }));
    expect(name()).toBeNull();
    expect(time()).toBeNull();
  });

  test("a second zone is stored by id and None stores no zone", async () => {
    render(<CalendarSettings accounts={accounts} />);
    const select = (await screen.findByRole("combobox", { name: "Second time zone" })) as HTMLSelectElement;
    expect(select.value).toBe("");
    const zone = [...select.options].find((o) => o.value !== "")!.value;
    fireEvent.change(select, { target: { value: zone } });
    expect(calendarPrefsStore.get().secondZone).toBe(zone);
    fireEvent.change(select, { target: { value: "" } });
    expect(calendarPrefsStore.get().secondZone).toBeNull();
    expect(select.value).toBe("");
  });
});
