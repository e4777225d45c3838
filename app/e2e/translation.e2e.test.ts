// Translation in Chromium against the stand-in sidecar with AI translation
// on: the demo's German mail translated by itself when it opens, the bar's
// switch, the list row's translated preview, a selection in the popover from
// the frame's own menu and from the Translate button, and a provider error.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { FrameLocator, Locator, Page } from "playwright-core";
import {
  openMailbox,
  pageRpc,
  sidecarBuilt,
  sidecarExecutable,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the translation tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

const subject = "Angebot Wegeleitsystem Hafenstraße";
const translateButton = "Translate (the selected text, or the whole email)";

beforeAll(async () => {
  if (!built) return;
  ({ sidecar, preview, browser, page } = await openMailbox({ width: 1400, height: 900 }));
  await pageRpc(page, "dev.setAi", {});
  await page.evaluate(() => {
    localStorage.setItem("quillpost.autoTranslate", "1");
    localStorage.setItem("quillpost.translateTo", "English");
  });
  await page.reload();
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 20_000 });
  // The thread is older than a screenful: the search brings it up.
  await page.getByRole("searchbox", { name: "Search" }).or(page.getByRole("textbox", { name: "Search" })).fill("Wegeleitsystem");
  await page.keyboard.press("Enter");
  await row().waitFor({ timeout: 20_000 });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

const row = () => page.getByRole("option").filter({ hasText: subject }).first();
const reader = () => page.getByRole("article", { name: "Reader" });
const henrik = () => reader().getByRole("article", { name: "Message from Henrik Vogel" });
const maya = () => reader().getByRole("article", { name: /^Message from Maya/ });
const frameOf = (message: Locator) => message.locator("iframe[data-email-frame]");
const contentOf = (message: Locator): FrameLocator => message.frameLocator("iframe[data-email-frame]");
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

// Selects `text` inside the message's frame and gives its middle in page coordinates.
async function selectInFrame(message: Locator, text: string): Promise<{ x: number; y: number }> {
  const frame = await (await frameOf(message).elementHandle())!.contentFrame();
  const box = (await frameOf(message).boundingBox())!;
  const spot = await frame!.evaluate((wanted) => {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.textContent!.indexOf(wanted);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + wanted.length);
      const selection = getSelection()!;
      selection.removeAllRanges();
      selection.addRange(range);
      const r = range.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }
    throw new Error(`no text ${wanted}`);
  }, text);
  return { x: box.x + spot.x, y: box.y + spot.y };
}

test.skipIf(!built)("the German mail translates by itself: the bar, the English text, Show original, the row's preview", async () => {
  await row().click();
  await maya().waitFor({ timeout: 15_000 });
  // The earlier message, from Henrik, opens on a click; it is not the user's own, so it translates.
  await henrik().getByRole("button").first().click();
  const bar = henrik().getByRole("status").filter({ hasText: "Translat" });
  await expect.poll(() => bar.textContent(), { timeout: 15_000 }).toBe("Translated from German.Show original");
  await henrik().getByText("As discussed, please find attached our quote", { exact: false }).waitFor();
  expect(await frameOf(henrik()).isVisible()).toBe(false);

  await expect.poll(() => row().textContent(), { timeout: 10_000 }).toContain("Hello Ms Lindqvist, As discussed");
  expect(await row().locator("[title='Translated from German']").count()).toBe(1);

  await henrik().getByRole("button", { name: "Show original" }).click();
  await henrik().getByText("Showing the original.").waitFor();
  expect(await frameOf(henrik()).isVisible()).toBe(true);
  await contentOf(henrik()).getByText("anbei wie besprochen", { exact: false }).waitFor();
  await henrik().getByRole("button", { name: "Show translation" }).click();
  await henrik().getByText("Translated from German.").waitFor();
  await henrik().getByRole("button", { name: "Show original" }).click();
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a selection opens the popover, from the frame's own menu and from the Translate button", async () => {
  const spot = await selectInFrame(henrik(), "Mit freundlichen Grüßen");
  await page.mouse.click(spot.x, spot.y, { button: "right" });
  const menu = page.getByRole("menu");
  expect(await menu.getByRole("menuitem").allTextContents()).toEqual(["Copy", "Translate selection"]);
  await menu.getByRole("menuitem", { name: "Translate selection" }).click();
  const popover = page.getByRole("dialog", { name: "Translation" });
  await popover.getByText("[English] Mit freundlichen Grüßen").waitFor({ timeout: 15_000 });
  expect(await popover.getByText("From German").count()).toBe(1);
  await page.keyboard.press("Escape");
  await popover.waitFor({ state: "detached" });
  // Escape closed the popover only: the message is still open.
  expect(await henrik().count()).toBe(1);

  await selectInFrame(henrik(), "unser Angebot für das Wegeleitsystem");
  await henrik().getByRole("button", { name: translateButton }).click();
  await popover.getByText("[English] unser Angebot für das Wegeleitsystem").waitFor({ timeout: 15_000 });
  // The whole email's translation stays as it was.
  expect(await henrik().getByText("Showing the original.").count()).toBe(1);
  await page.mouse.click(5, 5);
  await popover.waitFor({ state: "detached" });
});

test.skipIf(!built)("a provider error shows in the bar; pressing Translate again retries", async () => {
  await pageRpc(page, "dev.fail", { method: "ai.translate", message: "The provider rejected the API key." });
  await maya().getByRole("button", { name: translateButton }).click();
  await maya().getByText("Translation failed: The provider rejected the API key.").waitFor({ timeout: 15_000 });
  await maya().getByRole("button", { name: translateButton }).click();
  await maya().getByText("Translated from German.").waitFor({ timeout: 15_000 });
  await maya().getByText("Thank you very much for the quote.", { exact: false }).waitFor();
  await maya().getByRole("button", { name: "Close" }).click();
  await maya().getByText("Translated from German.").waitFor({ state: "detached" });
});

test.skipIf(!built)("a late answer shows the loading line until it arrives", async () => {
  await pageRpc(page, "dev.fail", { method: "ai.translate", delayMs: 1500 });
  await selectInFrame(maya(), "vielen Dank für das Angebot");
  await maya().getByRole("button", { name: translateButton }).click();
  const popover = page.getByRole("dialog", { name: "Translation" });
  await popover.getByText("Translating into English…").waitFor({ timeout: 15_000 });
  await popover.getByText("[English] vielen Dank für das Angebot").waitFor({ timeout: 15_000 });
  await popover.getByRole("button", { name: "Copy" }).click();
  await popover.waitFor({ state: "detached" });
});
