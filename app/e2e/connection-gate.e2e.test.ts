// The built UI against the stand-in sidecar: the gate picks onboarding or the
// mailbox screen from the sidecar's accounts, waits while the sidecar is
// away or frozen, and reconnects to a restarted or continued one.
import { randomBytes } from "node:crypto";
import { readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, expect, test } from "vitest";
import {
  launchChromium,
  scratchDir,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the connection gate tests: ${sidecarExecutable()} is not built`);

let sidecars: Sidecar[] = [];
let preview: Preview | undefined;
let browser: Browser | undefined;

afterEach(async () => {
  await browser?.close();
  await preview?.stop();
  for (const s of sidecars) await s.stop();
  sidecars = [];
  browser = undefined;
  preview = undefined;
});

async function open(demo?: "empty") {
  const sidecar = await startSidecar(demo ? { demo } : {});
  sidecars.push(sidecar);
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  await browser.page.goto(`${preview.url}/`);
  return { sidecar, page: browser.page };
}

const pageErrors = () => (browser?.errors ?? []).filter((e) => e.startsWith("pageerror"));

test.skipIf(!built)("without an account the gate shows onboarding's first step", async () => {
  const { page } = await open("empty");
  await page.getByRole("heading", { name: "Welcome to Quillpost" }).waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "Get started" }).waitFor();
  expect(await page.getByRole("main", { name: "Mailbox" }).count()).toBe(0);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("with the demo accounts the gate mounts the mailbox screen", async () => {
  const { page } = await open();
  const mailbox = page.getByRole("main", { name: "Mailbox" });
  await mailbox.waitFor({ timeout: 15_000 });
  await mailbox.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 15_000 });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a killed sidecar shows the waiting state; a restarted one is found again", async () => {
  const { sidecar, page } = await open();
  const mailbox = page.getByRole("main", { name: "Mailbox" });
  await mailbox.waitFor({ timeout: 15_000 });

  await sidecar.kill();
  await page.getByRole("status").filter({ hasText: "Starting Quillpost…" }).waitFor({ timeout: 10_000 });
  expect(await mailbox.count()).toBe(0);

  // Same data directory: a new port and token in runtime.json.
  const restarted = await startSidecar({ dataDir: sidecar.dataDir });
  sidecars.push(restarted);
  expect(restarted.handshake.port === sidecar.handshake.port && restarted.handshake.token === sidecar.handshake.token).toBe(false);
  await mailbox.waitFor({ timeout: 15_000 });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a frozen sidecar: the open thread stops waiting, the waiting state shows; continued, the mailbox is back", async () => {
  const { sidecar, page } = await open();
  const mailbox = page.getByRole("main", { name: "Mailbox" });
  const rows = mailbox.getByRole("listbox", { name: "Arrivals" }).getByRole("option");
  await rows.first().waitFor({ timeout: 15_000 });

  sidecar.pause();
  // The thread's requests go out to a sidecar that never answers them.
  await rows.nth(1).click();
  await page.getByRole("article", { name: "Reader" }).or(mailbox.getByText("Loading…")).first().waitFor({ timeout: 10_000 });
  // Within the answer time-out (15 s) the socket is given up.
  await page.getByRole("status").filter({ hasText: "Starting Quillpost…" }).waitFor({ timeout: 40_000 });
  expect(await mailbox.count()).toBe(0);

  sidecar.resume();
  await rows.first().waitFor({ timeout: 40_000 });
  expect(pageErrors()).toEqual([]);
}, 120_000);

test.skipIf(!built)("after a restart What's new takes Tab, Enter and Escape; the screen behind it stays", async () => {
  const { sidecar, page } = await open();
  const arrivals = page.getByRole("listbox", { name: "Arrivals" });
  await arrivals.getByRole("option").first().waitFor({ timeout: 15_000 });
  // The focus is in the screen when it goes.
  await arrivals.getByRole("option").nth(1).click();
  await sidecar.kill();
  await page.getByRole("status").filter({ hasText: "Starting Quillpost…" }).waitFor({ timeout: 10_000 });
  sidecars.push(await startSidecar({ dataDir: sidecar.dataDir }));
  await arrivals.getByRole("option").first().waitFor({ timeout: 30_000 });

  const whatsNew = page.getByRole("dialog", { name: "What's new" });
  const openWhatsNew = async () => {
    await page.keyboard.press("Control+k");
    await page.getByRole("dialog", { name: "Command palette" }).locator("input").first().waitFor();
    await page.keyboard.type("What's new");
    await page.keyboard.press("Enter");
    await whatsNew.getByRole("button", { name: "Close" }).waitFor();
  };
  await openWhatsNew();
  // Tab moves the focus within the page; Enter presses what has it.
  await page.keyboard.press("Tab");
  await expect
    .poll(() => page.evaluate(() => !!document.activeElement?.closest('[role="dialog"][aria-label="What\'s new"]')))
    .toBe(true);
  await whatsNew.getByRole("button", { name: "Close what's new" }).focus();
  await page.keyboard.press("Enter");
  await whatsNew.waitFor({ state: "detached" });
  await openWhatsNew();
  await page.keyboard.press("Escape");
  await whatsNew.waitFor({ state: "detached" });
  // Tab switched no split behind the dialog.
  expect(await arrivals.count()).toBe(1);
  expect(pageErrors()).toEqual([]);
}, 120_000);
test.skipIf(!built)("a damaged store is set aside and the mailbox says so until dismissed", async () => {
  const dataDir = scratchDir("damaged-store");
  writeFileSync(join(dataDir, "mail.db"), randomBytes(64 * 1024));
  sidecars.push(await startSidecar({ dataDir }));
  preview = await startPreview({ dataDir });
  browser = await launchChromium();
  const page = browser.page;
  await page.goto(`${preview.url}/`);
  await page.getByRole("main", { name: "Mailbox" }).waitFor({ timeout: 15_000 });
  const notice = page.getByRole("alert").filter({ hasText: "Your mail store was damaged" });
  await notice.waitFor({ timeout: 15_000 });
  const aside = readdirSync(dataDir).filter((name) => name.includes(".damaged-"));
  expect(aside).toHaveLength(1);
  expect(await notice.textContent()).toContain(`“${aside[0]}”`);
  await notice.getByRole("button", { name: "Dismiss" }).click();
  await notice.waitFor({ state: "detached", timeout: 5_000 });
  expect(pageErrors()).toEqual([]);
});
