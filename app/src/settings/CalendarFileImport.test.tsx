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
const { CalendarFileImport } = await import("./CalendarFileImport");

const targets = [
  { id: 1, label: "Maya" },
  { id: 3, label: "maya@icloud.example" },
];
const ics = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nEND:VEVENT\nBEGIN:VEVENT\nUID:b\nEND:VEVENT\nEND:VCALENDAR\n";

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});
afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

const input = () => screen.getByTestId("calendar-file-input") as HTMLInputElement;
const choose = (file: File) => fireEvent.change(input(), { target: { files: [file] } });

test("a file over 5 MiB is refused; one of exactly 5 MiB is read and counted", async () => {
  render(<CalendarFileImport targets={targets} />);
  const exact = "x".repeat(5 * 1024 * 1024 - ics.length) + ics;
  choose(new File([exact + "\n"], "big.ics"));
  expect((await screen.findByRole("alert")).textContent).toBe("The file is larger than 5 MB.");
  choose(new File([exact], "exact.ics"));
  expect(
    await screen.findByText(
      "exact.ics: 2 events. They become ordinary events in the calendar you pick; nobody gets an email.",
    ),
  ).toBeTruthy();
  expect(screen.queryByRole("alert")).toBeNull();
});

test("importing sends the chosen calendar and the text, then reports the counts and forgets the file", async () => {
  sidecar.answer({ "calendar.import": () => ({ added: 3, once: 1, skipped: 0 }) });
  render(<CalendarFileImport targets={targets} />);
  choose(new File([ics], "club.ics"));
  await screen.findByText(/^club\.ics: 2 events\./);
  fireEvent.change(screen.getByRole("combobox", { name: "Calendar to import into" }), { target: { value: "3" } });
  fireEvent.click(screen.getByRole("button", { name: "Import" }));
  expect(
    await screen.findByText(
      "Added 3 events to maya@icloud.example. 1 repeating event was added once: the calendar can't repeat it that way.",
    ),
  ).toBeTruthy();
  expect(sidecar.calls.find((c) => c.method === "calendar.import")?.params).toEqual({ accountId: 3, ics });
  expect(screen.getByRole("button", { name: "Choose file…" })).toBeTruthy();
});

test("a failed import keeps the file; Cancel forgets it; the same file chosen twice is read both times", async () => {
  sidecar.answer({
    "calendar.import": () => {
      throw new Error("This account's calendar can't take an import.");
    },
  });
  render(<CalendarFileImport targets={targets} />);
  const file = new File([ics], "club.ics");
  choose(file);
  await screen.findByText(/^club\.ics: 2 events\./);
  fireEvent.click(screen.getByRole("button", { name: "Import" }));
  expect((await screen.findByRole("alert")).textContent).toBe("This account's calendar can't take an import.");
  expect(screen.getByText(/^club\.ics: 2 events\./)).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
  expect(screen.getByRole("button", { name: "Choose file…" })).toBeTruthy();
  expect(input().value).toBe("");
  choose(file);
  await screen.findByText(/^club\.ics: 2 events\./);
  fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
  choose(file);
  await waitFor(() => expect(screen.getByText(/^club\.ics: 2 events\./)).toBeTruthy());
});
