// Adding accounts in Chromium against the stand-in sidecar: Google through the
// link panel with the consent page in a second tab, cancelling it, iCloud with
// a wrong and then a right password, and other mail on guessed servers.
import { chmodSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import {
  allowConsent,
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
if (!built) console.warn(`skipping the add-account tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;
let opened: string;

beforeAll(async () => {
  if (!built) return;
  // The desktop's opener, as the sidecar finds it on PATH: it only notes the address.
  const bin = scratchDir("opener");
  opened = join(bin, "opened.txt");
  writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(join(bin, "xdg-open"), 0o755);
  sidecar = await startSidecar({ env: { PATH: `${bin}:${process.env.PATH ?? ""}`, DBUS_SESSION_BUS_ADDRESS: "" } });
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${preview.url}/`);
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 20_000 });
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

const dialog = () => page.getByRole("dialog", { name: "Add an account" });
const waitDialog = () => page.getByRole("dialog", { name: "Signing in to Google" });
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

async function openAddAccount() {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("Control+k");
  await page.getByPlaceholder("Type a command or search…").fill("Add an account");
  await page.keyboard.press("Enter");
  // The dialog's own box has no size (its parts are fixed): wait for its field.
  await dialog().getByRole("textbox", { name: "Email address" }).waitFor({ timeout: 10_000 });
}

async function rowWithSubject(subject: string) {
  await page.getByRole("listbox", { name: "Arrivals" }).getByText(subject).first().waitFor({ timeout: 20_000 });
}

test.skipIf(!built)("Google through the link panel, with the consent page in a second tab", async () => {
  await openAddAccount();
  await dialog().getByRole("button", { name: "Continue with Google" }).click();
  await waitDialog().getByRole("heading", { name: "Finish signing in to Google" }).waitFor();
  await expect.poll(() => existsSync(opened) && readFileSync(opened, "utf8"), { timeout: 10_000 }).toMatch(/\/consent\?state=/);
  await waitDialog().getByRole("button", { name: "Browser didn't open?" }).click();
  const link = await waitDialog().getByRole("textbox", { name: "Google sign-in link" }).inputValue();
  expect(readFileSync(opened, "utf8")).toContain(link);

  await allowConsent(browser.context, link, { otherAddress: "maya.work@gmail.com" });

  await waitDialog().waitFor({ state: "detached", timeout: 20_000 });
  await rowWithSubject("Security alert: Quillpost was granted access");
  // The same tab again: the page was for one answer only.
  const again = await browser.context.newPage();
  const response = await again.goto(link);
  expect(response?.status()).toBe(410);
  await again.close();
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("cancelling a Google sign-in closes the wait and shows no error", async () => {
  await openAddAccount();
  await dialog().getByRole("button", { name: "Continue with Google" }).click();
  await waitDialog().getByRole("button", { name: "Cancel" }).click();
  await waitDialog().waitFor({ state: "detached", timeout: 10_000 });
  expect(await page.getByRole("alert").count()).toBe(0);
  expect(await page.getByText("Google sign-in cancelled.").count()).toBe(0);
});

test.skipIf(!built)("iCloud refuses a wrong password, then takes an app-specific one", async () => {
  await openAddAccount();
  await dialog().getByRole("textbox", { name: "Email address" }).fill("maya.l@icloud.com");
  await page.keyboard.press("Enter");
  await dialog().getByRole("heading", { name: "Connect iCloud Mail" }).waitFor();
  const password = dialog().getByPlaceholder("xxxx-xxxx-xxxx-xxxx");
  await password.fill("my-apple-password");
  await dialog().getByRole("button", { name: "Connect" }).click();
  await dialog().getByText(/Apple didn't accept this password/).waitFor({ timeout: 10_000 });
  await password.fill(" abcd-efgh-ijkl-mnop ");
  await dialog().getByRole("button", { name: "Connect" }).click();
  await dialog().waitFor({ state: "detached", timeout: 10_000 });
  await rowWithSubject("An app-specific password was used");
});

test.skipIf(!built)("other mail on servers guessed from the address", async () => {
  await openAddAccount();
  await dialog().getByRole("textbox", { name: "Email address" }).fill("ines@duarte-design.org");
  await page.keyboard.press("Enter");
  await dialog().getByRole("heading", { name: "Where is ines@duarte-design.org hosted?" }).waitFor();
  await dialog().getByRole("button", { name: "Other mail" }).click();
  await dialog().getByText("These are a guess from your address. Check them against your provider's help pages.").waitFor();
  expect(await dialog().getByRole("textbox", { name: "Incoming server (IMAP)" }).inputValue()).toBe("imap.duarte-design.org");
  await dialog().getByLabel("Password", { exact: true }).fill("correct horse");
  await dialog().getByRole("button", { name: "Connect" }).click();
  await dialog().waitFor({ state: "detached", timeout: 10_000 });
  await rowWithSubject("Your mailbox is ready");
  expect(pageErrors()).toEqual([]);
});
