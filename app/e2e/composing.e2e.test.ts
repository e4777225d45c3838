// Writing and sending in Chromium against the stand-in sidecar: the sender's
// signature, a message sent after its countdown, a reply from the reader, a
// draft closed and opened again, a dropped file and a large file shared as a link.
import { chmodSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import type { Page } from "playwright-core";
import {
  launchChromium,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  pageRpc,
  scratchDir,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the composing tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  if (!built) return;
  // The desktop's opener, as the sidecar finds it on PATH: the drive's consent page opens nowhere.
  const bin = scratchDir("opener");
  writeFileSync(join(bin, "xdg-open"), "#!/bin/sh\nexit 0\n");
  chmodSync(join(bin, "xdg-open"), 0o755);
  sidecar = await startSidecar({ env: { PATH: `${bin}:${process.env.PATH ?? ""}` } });
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  await page.setViewportSize({ width: 1280, height: 800 });
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

// A fresh page for every test: no composer, countdown or toast left over.
beforeEach(async () => {
  if (!built) return;
  await page.goto(`${preview.url}/`);
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 30_000 });
});

const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));
const form = (name: string) => page.getByRole("form", { name });
const folder = (name: string) => page.getByRole("navigation", { name: "Folders" }).getByRole("button", { name, exact: true }).first();
const threadRow = (subject: string) => page.getByRole("region", { name: "Threads" }).getByRole("option").filter({ hasText: subject });

async function compose() {
  await page.getByRole("button", { name: /^Compose/ }).first().click();
  const composer = form("New message");
  // The composer's code loads on first use: slow on a busy machine.
  await composer.getByRole("textbox", { name: "Message" }).waitFor({ timeout: 30_000 });
  return composer;
}

async function write(composer: ReturnType<typeof form>, to: string, subject: string, body: string) {
  await composer.getByRole("combobox", { name: "To" }).fill(to);
  await composer.getByRole("combobox", { name: "To" }).press("Enter");
  await composer.getByLabel("Subject").fill(subject);
  await composer.getByRole("textbox", { name: "Message" }).click();
  await page.keyboard.type(body);
}

test.skipIf(!built)("switching the From account replaces a signature already shown in the message", async () => {
  const composer = await compose();
  const chip = composer.getByTitle("Show the signature (to change it for this message)");
  await chip.click();
  const block = composer.getByRole("textbox", { name: "Message" }).locator("[data-signature]");
  await expect.poll(() => block.textContent()).toBe("Maya");
  await composer.getByRole("combobox", { name: "From" }).selectOption({ label: "Lindqvist Studio (maya@lindqvist.studio)" });
  await expect.poll(() => block.textContent(), { timeout: 10_000 }).toContain("Lindqvist Studio · Design & illustration");
  expect(await block.count()).toBe(1);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a new message goes out after its countdown and shows in Sent", async () => {
  const subject = `Sent by the browser test ${Date.now()}`;
  const composer = await compose();
  await write(composer, "tom@example.com", subject, "Hello Tom, see you at eight.");
  await composer.getByRole("button", { name: "Send", exact: true }).click();
  await composer.waitFor({ state: "detached" });
  await page.getByText(/^Sending message in \d+s$/).waitFor();
  await page.getByText(/^Sending message in/).waitFor({ state: "detached", timeout: 40_000 });
  await folder("Sent").click();
  await threadRow(subject).first().waitFor({ timeout: 30_000 });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a reply from the reader goes into its conversation", async () => {
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().click();
  const messages = page.getByRole("article", { name: /^Message from / });
  await messages.first().waitFor({ timeout: 30_000 });
  const before = await messages.count();
  await messages.last().getByRole("button", { name: "Reply", exact: true }).click();
  const reply = form("Reply");
  await reply.getByRole("textbox", { name: "Message" }).waitFor({ timeout: 30_000 });
  expect(await reply.locator("[data-recipient-chip]").count()).toBeGreaterThan(0);
  // The body has the focus at once.
  await page.keyboard.type("Thanks, that works for me.");
  await reply.getByRole("button", { name: "Send", exact: true }).click();
  await page.getByText(/^Sending reply in/).waitFor();
  await page.getByText(/^Sending reply in/).waitFor({ state: "detached", timeout: 40_000 });
  await expect.poll(() => messages.count(), { timeout: 30_000 }).toBe(before + 1);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a closed message is kept in Drafts and opens again from there", async () => {
  const subject = `Draft of the browser test ${Date.now()}`;
  const composer = await compose();
  await write(composer, "ann@example.com", subject, "Half a thought");
  await composer.getByRole("button", { name: "Close and keep in Drafts" }).click();
  await page.getByText("Saved to Drafts").waitFor();
  await folder("Drafts").click();
  await threadRow(subject).first().waitFor({ timeout: 30_000 });
  await threadRow(subject).first().click();
  const again = form("New message");
  await again.getByRole("textbox", { name: "Message" }).waitFor({ timeout: 30_000 });
  expect(await again.getByLabel("Subject").inputValue()).toBe(subject);
  await expect.poll(() => again.getByRole("textbox", { name: "Message" }).textContent()).toContain("Half a thought");
  expect(await again.getByTitle("ann@example.com").count()).toBe(1);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a file dropped on the message is attached, not put inline", async () => {
  const composer = await compose();
  const editor = composer.getByRole("textbox", { name: "Message" });
  await editor.evaluate((el) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array([137, 80, 78, 71])], "dropped.png", { type: "image/png" }));
    el.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
    el.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  const chips = composer.getByRole("list", { name: "Attachments" }).getByRole("listitem");
  await chips.first().waitFor();
  expect(await chips.first().textContent()).toContain("dropped.png");
  expect(await editor.locator("img").count()).toBe(0);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a Markdown file dropped on the message asks first, and its text goes in as rich text", async () => {
  const composer = await compose();
  const editor = composer.getByRole("textbox", { name: "Message" });
  await editor.evaluate((el) => {
    const data = new DataTransfer();
    data.items.add(new File(["# Agenda\n\n- [x] budget\n- [ ] rooms\n"], "agenda.md", { type: "" }));
    el.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
    el.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  const question = composer.getByRole("group", { name: "Markdown file" });
  await question.getByRole("button", { name: "Insert text" }).click({ timeout: 30_000 });
  await editor.locator("h1", { hasText: "Agenda" }).waitFor({ timeout: 30_000 });
  expect(await editor.locator('[data-type="taskList"] li').count()).toBe(2);
  expect(await question.count()).toBe(0);
  expect(await composer.getByRole("list", { name: "Attachments" }).count()).toBe(0);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a 30 MiB file is shared as a link once a storage is connected", async () => {
  const composer = await compose();
  // Made in the page: handing 30 MiB over the automation channel is slow.
  await composer.getByTestId("composer-file-input").evaluate((input: HTMLInputElement) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(30 * 1024 * 1024).fill(7)], "film.bin", { type: "application/octet-stream" }));
    input.files = data.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await composer.getByRole("button", { name: "Too large to attach: share as a link" }).click({ timeout: 30_000 });
  const bar = composer.getByRole("group", { name: "Connect a storage" });
  await bar.getByRole("button", { name: "Connect Google Drive" }).click({ timeout: 30_000 });
  // Google's consent page, answered as its Allow button would once it waits.
  await expect
    .poll(() => pageRpc(page, "dev.consent", { provider: "google" }).then(() => true, () => false), { timeout: 30_000 })
    .toBe(true);
  const link = composer.getByRole("textbox", { name: "Message" }).locator("a", { hasText: "film.bin" });
  await link.waitFor({ timeout: 60_000 });
  expect(await link.getAttribute("href")).toMatch(/^https:\/\/drive\.quillpost\.example\/s\/up[0-9a-f]+$/);
  expect(await link.locator("xpath=..").textContent()).toBe("film.bin (30.0 MB, Google Drive)");
  expect(await composer.getByRole("list", { name: "Attachments" }).count()).toBe(0);
  expect(pageErrors()).toEqual([]);
});
