// @vitest-environment node
import { beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { accountCheck, askAccountOnWelcome } = await import("./accountCheck");

const status = { account: true, canModify: true, canSend: true, configured: false };

beforeEach(async () => {
  // Nothing left over from an earlier test.
  await accountCheck().catch(() => {});
  sidecar.reset();
});

test("the account is asked once, the moment the connection is welcomed, and the gate takes that answer", async () => {
  sidecar.answer({ "auth.status": () => status });
  askAccountOnWelcome();
  expect(sidecar.callsOf("auth.status")).toBe(0);
  sidecar.setConn("connected");
  expect(sidecar.callsOf("auth.status")).toBe(1);
  sidecar.setConn("connecting");
  sidecar.setConn("connected");
  expect(sidecar.callsOf("auth.status")).toBe(1);

  await expect(accountCheck()).resolves.toEqual(status);
  expect(sidecar.callsOf("auth.status")).toBe(1);
  // Later checks ask afresh.
  await expect(accountCheck()).resolves.toEqual(status);
  expect(sidecar.callsOf("auth.status")).toBe(2);
});

test("an early check that failed is asked again for the gate", async () => {
  let answers = 0;
  sidecar.answer({
    "auth.status": () => {
      answers += 1;
      if (answers === 1) throw new Error("store is locked");
      return status;
    },
  });
  sidecar.setConn("connected");
  askAccountOnWelcome();
  await expect(accountCheck()).resolves.toEqual(status);
  expect(sidecar.callsOf("auth.status")).toBe(2);
});
