// The reader in Chromium against the stand-in sidecar, with mail of its own
// added through the stand-in's dev.addThread: remote pictures blocked behind
// the bar and loaded on request, tracking pixels counted, a mail's script
// never running, and the stored copy shown before the live one.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Frame, Page, Request } from "playwright-core";
import {
  launchChromium,
  pageRpc,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the reader tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;
const requests: Request[] = [];
// What went out to the network: a load the frame's policy refused never leaves the browser.
const sent = (match: (url: string) => boolean) =>
  requests.filter((r) => match(r.url()) && r.failure()?.errorText !== "csp").map((r) => r.url());
const dialogs: string[] = [];
// Threads whose live copy the test holds back (and adds one message to).
const heldBack = new Map<string, { delayMs: number; extra: Record<string, unknown> }>();

interface Added {
  threadId: string;
  messageId: string;
}
const added: Record<string, Added> = {};

const newsletterHtml =
  '<table width="900" style="width:900px;border-collapse:collapse"><tr><td>' +
  '<img src="https://cdn.newsletter.invalid/hero.jpg" width="600" height="200" alt="Spring hero">' +
  "<h1>Spring issue</h1><p>What grows in March.</p>" +
  '<a href="https://newsletter.invalid/read?utm_source=mail&id=7">Read more</a>' +
  "</td></tr></table>" +
  '<img src="https://example.us1.list-manage.com/track/open.php?u=1&id=2" width="1" height="1" alt="">';

const hostileHtml =
  "<p>Hello</p>" +
  "<script>top.__pwned = 'script'; top.localStorage.setItem('pwned', 'script');</script>" +
  '<img src="https://pwned.invalid/x.png" onerror="top.__pwned = \'onerror\'">' +
  '<svg onload="top.__pwned = \'svg\'"></svg>' +
  '<a id="js" href="javascript:top.__pwned=\'link\'">a javascript link</a>' +
  '<meta http-equiv="refresh" content="0;url=https://pwned.invalid/refresh">' +
  '<form action="https://pwned.invalid/form" method="post"><input name="q" value="x"><button id="send">Send</button></form>' +
  '<iframe src="javascript:top.__pwned=\'frame\'"></iframe>' +
  '<object data="https://pwned.invalid/object"></object>';

const rpc = <T>(method: string, params: Record<string, unknown>) => pageRpc<T>(page, method, params);

beforeAll(async () => {
  if (!built) return;
  sidecar = await startSidecar();
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  await page.setViewportSize({ width: 1280, height: 800 });
  page.on("request", (r: Request) => requests.push(r));
  page.on("dialog", (d) => {
    dialogs.push(d.message());
    void d.dismiss();
  });

  // The page's sidecar connection passes through here, so a live answer can be held back.
  await page.routeWebSocket(/^ws:\/\/127\.0\.0\.1:\d+\/?$/, (ws) => {
    const server = ws.connectToServer();
    const liveIds = new Map<number, string>();
    ws.onMessage((message) => {
      try {
        const frame = JSON.parse(String(message)) as { type?: string; id?: number; method?: string; params?: { threadId?: string } };
        if (frame.type === "rpc" && frame.method === "thread.get" && frame.params?.threadId && heldBack.has(frame.params.threadId)) {
          liveIds.set(frame.id!, frame.params.threadId);
        }
      } catch {
        // not ours to read
      }
      server.send(message);
    });
    server.onMessage((message) => {
      let frame: { type?: string; id?: number; result?: unknown[] } | null = null;
      try {
        frame = JSON.parse(String(message));
      } catch {
        frame = null;
      }
      const threadId = frame?.type === "rpc-result" && frame.id !== undefined ? liveIds.get(frame.id) : undefined;
      const hold = threadId ? heldBack.get(threadId) : undefined;
      if (!frame || !hold || !Array.isArray(frame.result)) {
        ws.send(message);
        return;
      }
      const changed = { ...frame, result: [...frame.result, hold.extra] };
      setTimeout(() => ws.send(JSON.stringify(changed)), hold.delayMs);
    });
  });

  await page.goto(`${preview.url}/`);
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 20_000 });
  await page.evaluate(() => localStorage.setItem("quillpost.loadRemoteImages", "0"));
  added.newsletter = await rpc<Added>("dev.addThread", {
    subject: "Spring issue",
    fromName: "Garden Weekly",
    fromEmail: "news@newsletter.invalid",
    html: newsletterHtml,
    text: "Spring issue",
  });
  added.hostile = await rpc<Added>("dev.addThread", {
    subject: "Totally harmless",
    fromName: "Mallory",
    fromEmail: "mallory@pwned.invalid",
    html: hostileHtml,
    text: "Hello",
  });
  added.slow = await rpc<Added>("dev.addThread", {
    subject: "Slow server",
    fromName: "Ann Example",
    fromEmail: "ann@example.com",
    html: "<p>The stored words.</p>",
    text: "The stored words.",
  });
  await page.reload();
  await page.locator(`[role="option"][data-thread-id="${added.slow!.threadId}"]`).waitFor({ timeout: 20_000 });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

async function openThread(which: Added): Promise<Frame> {
  await page.locator(`[role="option"][data-thread-id="${which.threadId}"]`).click();
  const frameElement = page.locator(`iframe[data-email-frame][title="${which.messageId}"]`);
  await frameElement.waitFor({ timeout: 15_000 });
  const frame = await (await frameElement.elementHandle())!.contentFrame();
  await expect.poll(async () => (await frame!.evaluate(() => document.readyState)) === "complete").toBe(true);
  return frame!;
}

const frameDoc = (which: Added) => page.locator(`iframe[data-email-frame][title="${which.messageId}"]`);
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

test.skipIf(!built)("a newsletter shows with its pictures blocked, the bar, and its tracking pixel counted", async () => {
  const frame = await openThread(added.newsletter!);
  const reader = page.getByRole("article", { name: "Reader" });
  await reader.getByText("Remote images are blocked to protect your privacy.").waitFor();
  expect(await frameDoc(added.newsletter!).getAttribute("sandbox")).toBe("allow-same-origin allow-top-navigation-by-user-activation");
  expect(await frameDoc(added.newsletter!).getAttribute("srcdoc")).toContain("img-src data: cid:; style-src");
  // The picture stays in the mail, blocked by the frame's policy; the pixel is gone.
  const pictures = await frame.evaluate(() => Array.from(document.images).map((img) => img.getAttribute("src")));
  expect(pictures).toEqual(["https://cdn.newsletter.invalid/hero.jpg"]);
  expect(await reader.getByText("Blocked a tracker", { exact: true }).count()).toBe(1);
  await expect.poll(() => sent((url) => url.includes("newsletter.invalid/hero") || url.includes("list-manage"))).toEqual([]);
  // Tracking parameters are gone from the link.
  expect(await frame.locator("a").first().getAttribute("href")).toBe("https://newsletter.invalid/read?id=7");
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a mail wider than the reader is zoomed to fit", async () => {
  const frame = await openThread(added.newsletter!);
  await expect
    .poll(() => frame.evaluate(() => Number(document.documentElement.style.zoom || "1")), { timeout: 5000 })
    .toBeLessThan(1);
  const { zoom, width, content } = await frame.evaluate(() => {
    const root = document.documentElement;
    const zoom = Number(root.style.zoom);
    root.style.zoom = "";
    const content = root.scrollWidth;
    root.style.zoom = String(zoom);
    return { zoom, width: window.innerWidth, content };
  });
  expect(zoom).toBeCloseTo(Math.max(0.5, width / content), 2);
});

test.skipIf(!built)("Load images lets the blocked pictures load", async () => {
  await openThread(added.newsletter!);
  const reader = page.getByRole("article", { name: "Reader" });
  await reader.getByRole("button", { name: "Load images" }).click();
  await expect.poll(() => frameDoc(added.newsletter!).getAttribute("srcdoc")).toContain("img-src data: cid: https: http:");
  expect(await reader.getByText("Remote images are blocked to protect your privacy.").count()).toBe(0);
  const frame = await (await frameDoc(added.newsletter!).elementHandle())!.contentFrame();
  expect(await frame!.evaluate(() => Array.from(document.images).map((img) => img.getAttribute("src")))).toEqual([
    "https://cdn.newsletter.invalid/hero.jpg",
  ]);
  // The browser now asks for it (this machine cannot reach it; the asking is what counts).
  await expect.poll(() => sent((url) => url.startsWith("https://cdn.newsletter.invalid/hero.jpg")).length).toBeGreaterThan(0);
  // A loaded remote picture becomes a zoom link for the viewer; the pixel never loads.
  expect(await frame!.locator("img[data-zoom-index]").count()).toBe(1);
  expect(sent((url) => url.includes("list-manage"))).toEqual([]);
});

test.skipIf(!built)("a mail's script, handlers, javascript: link, refresh and form never do anything", async () => {
  const before = page.url();
  const frame = await openThread(added.hostile!);
  const content = await frame.evaluate(() => document.documentElement.outerHTML);
  expect(content).not.toMatch(/<script|onerror=|onload=|javascript:|http-equiv="refresh"|<form|<iframe|<object/i);
  await frame.locator("text=a javascript link").click();
  const send = frame.locator("#send");
  if ((await send.count()) > 0) await send.click();
  await page.waitForTimeout(1500);
  expect(await page.evaluate(() => (window as unknown as { __pwned?: unknown }).__pwned)).toBeUndefined();
  expect(await page.evaluate(() => localStorage.getItem("pwned"))).toBeNull();
  expect(page.url()).toBe(before);
  expect(browser.context.pages()).toHaveLength(1);
  expect(dialogs).toEqual([]);
  await expect.poll(() => sent((url) => url.includes("pwned"))).toEqual([]);
  // The frame itself could not run anything even if markup got through.
  expect(await frame.evaluate(() => (window as unknown as { __pwned?: unknown }).__pwned)).toBeUndefined();
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("the stored copy shows at once; the live one replaces it when it comes", async () => {
  heldBack.set(added.slow!.threadId, {
    delayMs: 2500,
    extra: {
      id: "live-only",
      subject: "Re: Slow server",
      fromName: "Bo Example",
      fromEmail: "bo@example.com",
      to: "me@example.com",
      cc: "",
      dateMs: Date.now() + 60_000,
      text: "Arrived on the server.",
      html: "<p>Arrived on the server.</p>",
    },
  });
  await page.locator(`[role="option"][data-thread-id="${added.slow!.threadId}"]`).click();
  const reader = page.getByRole("article", { name: "Reader" });
  // The live answer is held back for 2.5 s: what shows first is the stored copy.
  await reader.getByText("1 message", { exact: true }).waitFor();
  expect(await reader.getByRole("article", { name: "Message from Bo Example" }).count()).toBe(0);
  await reader.getByText("2 messages", { exact: true }).waitFor({ timeout: 10_000 });
  await page.locator('iframe[data-email-frame][title="live-only"]').waitFor();
  expect(pageErrors()).toEqual([]);
});
