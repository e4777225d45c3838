// The AI and Accounts settings pages and the first-run onboarding in Chromium
// against the stand-in sidecar: a key and model saved with translation turned
// on, the month-by-month cost of the demo data, a drive connected through its
// consent page and disconnected, an account renamed, removed and added, and
// the whole onboarding of an empty store.
import { chmodSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, expect, test } from "vitest";
import type { Page } from "playwright-core";
import {
  allowConsent,
  launchChromium,
  pageRpc,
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
if (!built) console.warn(`skipping the accounts and AI tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar | undefined;
let preview: Preview | undefined;
let browser: Browser | undefined;
let opened = "";

// A sidecar whose desktop opener only notes the address, the page and a browser.
async function open(demo?: "empty"): Promise<Page> {
  const bin = scratchDir("opener");
  opened = join(bin, "opened.txt");
  writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(join(bin, "xdg-open"), 0o755);
  sidecar = await startSidecar({ demo, env: { PATH: `${bin}:${process.env.PATH ?? ""}`, DBUS_SESSION_BUS_ADDRESS: "" } });
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  const page = browser.page;
  await page.setViewportSize({ width: 1280, height: 900 });
  // What's new would open over the screen on a fresh profile.
  if (!demo) await page.addInitScript(() => localStorage.setItem("quillpost.seenVersion", "9999.0.0"));
  await page.goto(`${preview.url}/`);
  return page;
}

afterEach(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
  browser = undefined;
  preview = undefined;
  sidecar = undefined;
});

const pageErrors = () => (browser?.errors ?? []).filter((e) => e.startsWith("pageerror"));
const pageStorage = (page: Page) =>
  page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));

async function openSettings(page: Page, tab: string) {
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 30_000 });
  await page.keyboard.press("Control+Comma");
  await page.getByRole("navigation", { name: "Settings sections" }).getByRole("tab", { name: tab }).click();
}

// Chooses Anthropic, pastes a key, waits for its models and picks one.
async function chooseAnthropic(page: Page, key: string) {
  await page.getByRole("combobox", { name: "AI provider" }).selectOption({ label: "Anthropic" });
  const field = page.getByLabel("Anthropic API key");
  await field.fill(key);
  await field.press("Enter");
  const model = page.getByRole("combobox", { name: "Model" });
  await model.waitFor({ timeout: 15_000 });
  await model.selectOption("quill-sonnet-2");
}

test.skipIf(!built)("AI: a key and model saved with translation on, the translation card, and the cost by month", async () => {
  const page = await open();
  await openSettings(page, "AI");
  // The demo data's three earlier months, newest first.
  const cost = page.getByText("Cost", { exact: true });
  await cost.waitFor({ timeout: 15_000 });
  const months = page.locator("[data-month-card]");
  expect(await months.count()).toBe(3);
  await page.getByText(/ since \d+ \w+.*Estimated from Anthropic's list prices/).waitFor();
  const current = page.locator("button[aria-current=true]");
  const first = await current.getAttribute("aria-label");
  await page.getByRole("button", { name: "Older month" }).click();
  await expect.poll(() => current.getAttribute("aria-label")).not.toBe(first);
  await page.locator("body").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("ArrowLeft");
  await expect.poll(() => current.getAttribute("aria-label")).toBe(first);

  expect(await page.getByRole("combobox", { name: "Translate into" }).count()).toBe(0);
  const key = "sk-e2e-secret-key-0042";
  await chooseAnthropic(page, ` ${key}\n`);
  await page.getByRole("checkbox", { name: "Translate emails" }).check();
  await page.getByRole("button", { name: "Use this" }).click();
  await page.getByText("Saved.", { exact: false }).waitFor({ timeout: 15_000 });
  await page.getByText("Key stored").waitFor();

  const into = page.getByRole("combobox", { name: "Translate into" });
  await into.selectOption("French");
  expect(await page.evaluate(() => localStorage.getItem("quillpost.translateTo"))).toBe("French");
  await page.getByRole("switch", { name: "Translate automatically" }).click();
  await page.getByRole("combobox", { name: "Add a language you read" }).selectOption("German");
  await page.getByRole("button", { name: "Remove English" }).click();
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("quillpost.readLanguages"))) ?? "null")).toEqual([
    "German",
  ]);
  expect(await pageStorage(page)).not.toContain(key);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("Accounts: Google Drive connected through its consent page, then disconnected", async () => {
  const page = await open();
  await openSettings(page, "Accounts");
  await page.locator("#settings-storage").waitFor();
  await page.getByRole("button", { name: "Google Drive" }).click();
  await page.getByRole("button", { name: "Waiting for Google…" }).waitFor();
  await expect.poll(() => existsSync(opened) && readFileSync(opened, "utf8"), { timeout: 15_000 }).toMatch(/\/consent\?state=/);
  const link = readFileSync(opened, "utf8").trim().split("\n").pop()!;

  await allowConsent(browser!.context, link, { otherAddress: "maya.files@gmail.com" });

  const disconnect = page.getByRole("button", { name: "Disconnect Google Drive (maya.files@gmail.com)" });
  await disconnect.waitFor({ timeout: 20_000 });
  await disconnect.click();
  await disconnect.waitFor({ state: "detached", timeout: 10_000 });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("Accounts: an inline rename is folded, a removal asks first, and Add account opens the dialog", async () => {
  const page = await open();
  await openSettings(page, "Accounts");
  type Status = { accounts: { id: number; email: string; name?: string }[] };
  const status = () => pageRpc<Status>(page, "auth.status");
  const [first, second] = (await status()).accounts;

  const name = page.getByRole("textbox", { name: `Name for ${first.email}` });
  await name.fill("  My    own   mail ");
  await name.press("Enter");
  await expect.poll(async () => (await status()).accounts[0].name).toBe("My own mail");
  expect(await name.inputValue()).toBe("My own mail");

  await page.getByRole("button", { name: `Remove ${second.email}` }).click();
  const confirm = page.getByRole("dialog", { name: `Remove ${second.email}?` });
  await confirm.getByRole("button", { name: "Remove" }).click();
  await page.getByRole("button", { name: `Remove ${second.email}` }).waitFor({ state: "detached", timeout: 20_000 });
  expect((await status()).accounts.map((a) => a.email)).not.toContain(second.email);

  await page.getByRole("button", { name: "Add account" }).click();
  await page.getByRole("dialog", { name: "Add an account" }).getByRole("textbox", { name: "Email address" }).waitFor();
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("onboarding an empty store ends on the mailbox with the account, keeping no secret in the page", async () => {
  const page = await open("empty");
  await page.getByRole("button", { name: "Get started" }).click({ timeout: 20_000 });
  await page.getByRole("heading", { name: "Add your mail" }).waitFor();
  await page.getByRole("textbox", { name: "Email address" }).fill("maya.l@icloud.com");
  await page.keyboard.press("Enter");
  await page.getByRole("heading", { name: "Connect iCloud Mail" }).waitFor();
  const password = "abcd-efgh-ijkl-mnop";
  await page.getByPlaceholder("xxxx-xxxx-xxxx-xxxx").fill(password);
  await page.getByRole("button", { name: "Connect" }).click();

  await page.getByRole("heading", { name: "Your mail is here" }).waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByRole("heading", { name: "AI (optional)" }).waitFor();
  const key = "sk-onboarding-key-7731";
  await chooseAnthropic(page, key);
  await page.getByRole("button", { name: "Use this" }).click();
  await page.getByText("Saved.", { exact: false }).waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByRole("heading", { name: "Make it yours" }).waitFor();
  await page.getByRole("button", { name: "Continue" }).click();
  // Outside the desktop shell there is no notification step to pass.
  const keys = page.getByRole("heading", { name: "A few keys" });
  const loop = page.getByRole("heading", { name: "Stay in the loop" });
  await keys.or(loop).waitFor();
  if (await loop.count()) await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Open Arrivals" }).click();

  await page.getByRole("main", { name: "Mailbox" }).waitFor({ timeout: 20_000 });
  await page.getByText("maya.l@icloud.com").first().waitFor({ timeout: 20_000 });
  const stored = await pageStorage(page);
  expect(stored).not.toContain(key);
  expect(stored).not.toContain(password);
  expect(pageErrors()).toEqual([]);
});
