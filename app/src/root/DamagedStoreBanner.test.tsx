import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { DamagedStoreBanner, damagedStoreOf } = await import("./DamagedStoreBanner");

beforeEach(() => sidecar.reset());
afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

test("the field is read only when it names a file", () => {
  const snapshot = (welcome: Record<string, unknown> | null) => ({
    conn: "connected" as const,
    welcome: welcome && { ...welcome, type: "welcome" as const },
    rttMs: null,
  });
  expect(damagedStoreOf(snapshot({ damagedStore: "mail.damaged-1.db" }))).toBe("mail.damaged-1.db");
  for (const welcome of [null, {}, { damagedStore: "" }, { damagedStore: 3 }, { damagedStore: { name: "x" } }]) {
    expect(damagedStoreOf(snapshot(welcome))).toBeNull();
  }
});

test("nothing shows while the engine reports no damage", () => {
  render(<DamagedStoreBanner />);
  act(() => sidecar.setConn("connected"));
  expect(screen.queryByRole("alert")).toBeNull();
});

test("the notice names the set-aside file, outlasts a drop and goes when dismissed", () => {
  sidecar.welcomeFields = { damagedStore: "mail.damaged-20250310-120000.db" };
  render(<DamagedStoreBanner />);
  act(() => sidecar.setConn("connected"));
  expect(screen.getByRole("alert").textContent).toBe(
    "Your mail store was damaged, so Quillpost set it aside as “mail.damaged-20250310-120000.db” in its data folder" +
      " and started a new one.",
  );
  act(() => sidecar.setConn("waiting-sidecar"));
  expect(screen.getByRole("alert")).toBeTruthy();

  fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
  expect(screen.queryByRole("alert")).toBeNull();
  // The same run's next welcome says it again; once dismissed it stays away.
  act(() => sidecar.setConn("connected"));
  expect(screen.queryByRole("alert")).toBeNull();
});
