// The mailbox screen in Chromium against the stand-in sidecar with its demo
// data: the list, moving through it by key, new mail pushed by the sidecar,
// and the pictures of a newsletter in Spam kept from loading.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page, Request } from "playwright-core";
import {
  launchChromium,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the mailbox tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;
const requests: Request[] = [];
// What went out to the network: a load the frame's policy refused never leaves the browser.
const sent = (host: string) =>
  requests.filter((r) => new URL(r.url()).host === host && r.failure()?.errorText !== "csp").map((r) => r.url());

beforeAll(async () => {
  if (!built) return;
  sidecar = await startSidecar();
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  page.on("request", (r: Request) => requests.push(r));
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${preview.url}/`);
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 20_000 });
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

const rows = () => page.getByRole("region", { name: "Threads" }).getByRole("listbox").getByRole("option");
const selectedId = () =>
  page.locator('[role="listbox"] [role="option"][aria-selected="true"]').first().getAttribute("data-thread-id");
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

test.skipIf(!built)("Arrivals lists the demo inbox with its date headings", async () => {
  expect(await rows().count()).toBeGreaterThan(3);
  // The demo mail is dated relative to now, so which groups show depends on
  // the hour the test runs at: each group is headed once, newest first.
  const order = ["Today", "Yesterday", "Last 7 days", "Earlier"];
  const headings = await page
    .getByRole("region", { name: "Threads" })
    .getByRole("heading")
    .allTextContents();
  const groups = headings.map((h) => h.trim()).filter((h) => order.includes(h));
  expect(groups.length).toBeGreaterThan(0);
  expect(groups).toEqual([...groups].sort((a, b) => order.indexOf(a) - order.indexOf(b)));
  expect(new Set(groups).size).toBe(groups.length);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("j, k and the arrow keys move the selection and open the thread", async () => {
  await page.getByRole("navigation", { name: "Folders" }).getByRole("button", { name: "Inbox", exact: true }).first().click();
  await page.getByRole("listbox", { name: "Inbox" }).getByRole("option").nth(3).waitFor();
  const ids = await rows().evaluateAll((els) => els.slice(0, 4).map((e) => e.getAttribute("data-thread-id")));
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  const steps: [string, number][] = [
    ["j", 0],
    ["j", 1],
    ["ArrowDown", 2],
    ["k", 1],
    ["ArrowUp", 0],
    ["k", 0],
  ];
  for (const [key, index] of steps) {
    await page.keyboard.press(key);
    await expect.poll(selectedId).toBe(ids[index]);
  }
  await page.getByRole("article", { name: "Reader" }).waitFor();
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a mail notice from the sidecar brings the new thread into Arrivals", async () => {
  await page.getByRole("navigation", { name: "Folders" }).getByRole("button", { name: /^Arrivals/ }).click();
  await page.getByRole("listbox", { name: "Arrivals" }).waitFor();
  // Another client of the same sidecar delivers a message, as a fetch would.
  const threadId = await page.evaluate(async () => {
    const handshake = (await (await fetch("/__handshake", { cache: "no-store" })).json()) as { port: number; token: string };
    return new Promise<string>((resolve, reject) => {
      const ws = new WebSocket(`ws://127.0.0.1:${handshake.port}`);
      ws.onopen = () => ws.send(JSON.stringify({ type: "hello", token: handshake.token }));
      ws.onmessage = (e) => {
        const frame = JSON.parse(String(e.data)) as { type: string; result?: { threadId: string }; message?: string };
        if (frame.type === "welcome") ws.send(JSON.stringify({ type: "rpc", id: 1, method: "dev.deliver", params: {} }));
        if (frame.type === "rpc-result") {
          resolve(frame.result!.threadId);
          ws.close();
        }
        if (frame.type === "rpc-error") reject(new Error(frame.message));
      };
      setTimeout(() => reject(new Error("no answer in time")), 5000);
    });
  });
  await page.locator(`[role="option"][data-thread-id="${threadId}"]`).waitFor({ timeout: 10_000 });
  // Newest first, after the pinned thread of the demo.
  const order = await rows().evaluateAll((els) => els.map((e) => e.getAttribute("data-thread-id")));
  expect(order.indexOf(threadId)).toBeLessThanOrEqual(1);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a newsletter in Spam keeps its pictures from loading until asked", async () => {
  const imageHost = "img.megadeals.example";
  await page.getByRole("navigation", { name: "Folders" }).getByRole("button", { name: /^Spam/ }).first().click();
  const row = page.getByRole("listbox", { name: "Spam" }).getByRole("option").filter({ hasText: "Mega Deals Club" });
  await row.click();
  const frame = page.locator("iframe[data-email-frame]").first();
  await frame.waitFor({ timeout: 15_000 });
  const doc = (await frame.elementHandle())!.contentFrame();
  await expect.poll(async () => (await doc)!.evaluate(() => document.readyState), { timeout: 15_000 }).toBe("complete");
  const reader = page.getByRole("article", { name: "Reader" });
  await reader.getByText("Remote images are blocked to protect your privacy.").waitFor();
  const pictures = await (await doc)!.evaluate(() => Array.from(document.images).map((img) => new URL(img.src).host));
  expect(pictures).toContain(imageHost);
  expect(sent(imageHost)).toEqual([]);
  // Asked for, they load: the count above would have seen them.
  await reader.getByRole("button", { name: "Load images" }).first().click();
  await expect.poll(() => sent(imageHost).length, { timeout: 15_000 }).toBeGreaterThan(0);
  expect(pageErrors()).toEqual([]);
});
