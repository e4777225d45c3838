// The composer's rich-text body in Chromium against the stand-in sidecar:
// pasting Markdown, the slash menu by keys, the Text style menu, a code
// block's language and the signature chip.
import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import type { Locator, Page } from "playwright-core";
import {
  openMailbox,
  sidecarBuilt,
  sidecarExecutable,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the composer tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  if (!built) return;
  ({ sidecar, preview, browser, page } = await openMailbox());
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

const composer = () => page.getByRole("form", { name: "New message" });
const editor = () => composer().getByRole("textbox", { name: "Message" });
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

// A fresh composer for every test, its editor focused and empty.
beforeEach(async () => {
  if (!built) return;
  if (await composer().count()) await composer().getByRole("button", { name: "Close" }).click();
  await composer().waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Compose" }).first().click();
  // The composer's code loads on first use: slow on a busy machine.
  await editor().waitFor({ timeout: 30_000 });
  await editor().click();
});

async function paste(target: Locator, text: string, html = "") {
  await target.evaluate(
    (el, [plain, rich]) => {
      const data = new DataTransfer();
      data.setData("text/plain", plain!);
      if (rich) data.setData("text/html", rich);
      el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [text, html],
  );
}

const html = () => editor().evaluate((el) => el.innerHTML);

test.skipIf(!built)("pasted Markdown becomes rich text; with Shift held, or with formatted HTML, it stays as pasted", async () => {
  await paste(editor(), "## Plan\n\n- [ ] draft\n- [x] review\n\n**bold** and `code`");
  await editor().locator("h2", { hasText: "Plan" }).waitFor();
  expect(await editor().locator('ul[data-type="taskList"] > li').count()).toBe(2);
  expect(await editor().locator('li[data-checked="true"]').textContent()).toContain("review");
  expect(await editor().locator("strong").textContent()).toBe("bold");

  await page.keyboard.press("Control+a");
  await page.keyboard.press("Delete");
  await page.keyboard.down("Shift");
  await paste(editor(), "- one\n- two");
  await page.keyboard.up("Shift");
  await editor().getByText("- one").waitFor();
  expect(await editor().locator("ul").count()).toBe(0);

  await page.keyboard.press("Control+a");
  await page.keyboard.press("Delete");
  await paste(editor(), "**From** a page\nsecond", "<p><strong>From</strong> a page<br>second</p>");
  await editor().locator("strong", { hasText: "From" }).waitFor();
  expect(await editor().textContent()).not.toContain("**");
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("the slash menu works by keys and Escape leaves the composer open", async () => {
  await page.keyboard.type("/h");
  const menu = page.getByRole("listbox", { name: "Block styles" });
  await menu.waitFor();
  await page.keyboard.press("ArrowDown");
  expect(await menu.getByRole("option", { selected: true }).textContent()).toContain("Heading 2");
  await page.keyboard.press("Enter");
  await menu.waitFor({ state: "detached" });
  await page.keyboard.type("Title");
  await editor().locator("h2", { hasText: "Title" }).waitFor();
  expect(await editor().textContent()).not.toContain("/");

  await page.keyboard.press("Enter");
  await page.keyboard.type("/");
  await menu.waitFor();
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "detached" });
  await page.keyboard.type("quote");
  expect(await menu.count()).toBe(0);
  expect(await composer().count()).toBe(1);
});

test.skipIf(!built)("a slash menu near the bottom of the window opens above the caret", async () => {
  await page.keyboard.type("x");
  for (let i = 0; i < 30; i++) await page.keyboard.press("Enter");
  await page.keyboard.type("/");
  const menu = page.getByRole("listbox", { name: "Block styles" });
  await menu.waitFor();
  const caret = await page.evaluate(() => window.getSelection()!.getRangeAt(0).getBoundingClientRect().top);
  const box = (await menu.boundingBox())!;
  expect(box.y + box.height).toBeLessThanOrEqual(caret);
  await page.keyboard.press("Escape");
});

test.skipIf(!built)("the Text style menu applies a style and names the current one", async () => {
  await page.keyboard.type("Heading here");
  const toolbar = composer().getByRole("toolbar", { name: "Formatting" });
  // The tooltip layer takes over the title once the pointer was over it.
  const styleButton = toolbar.locator('button[aria-haspopup="menu"]');
  expect(await styleButton.getAttribute("title")).toBe("Text style");
  expect(await styleButton.textContent()).toBe("Text");
  await styleButton.click();
  await page.getByRole("menu", { name: "Text style" }).getByRole("menuitemradio", { name: /Heading 1/ }).click();
  await editor().locator("h1", { hasText: "Heading here" }).waitFor();
  expect(await styleButton.textContent()).toBe("Heading 1");
  expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Message");

  await page.keyboard.press("Enter");
  await page.keyboard.type("> - item");
  await editor().locator("blockquote ul li", { hasText: "item" }).waitFor();
  expect(await styleButton.textContent()).toBe("Bullet list");
  await styleButton.click();
  await page.getByRole("menu", { name: "Text style" }).waitFor();
  await page.keyboard.press("Escape");
  await page.getByRole("menu", { name: "Text style" }).waitFor({ state: "detached" });
  expect(await composer().count()).toBe(1);
});

test.skipIf(!built)("a code block shows the detected language and takes the one chosen", async () => {
  await page.keyboard.type("```");
  await page.keyboard.press("Enter");
  const block = editor().locator("pre");
  await block.waitFor();
  const language = block.getByRole("combobox", { name: "Code language" });
  expect(await language.locator("option").first().textContent()).toBe("Auto");
  await page.keyboard.type("import os\n\ndef main():\n    print(os.name)\n    return None\n");
  await expect.poll(() => language.locator("option").first().textContent(), { timeout: 10_000 }).toBe("Auto (Python)");
  expect(await block.locator(".hljs-keyword").count()).toBeGreaterThan(0);
  await language.selectOption("rust");
  await block.locator("code.language-rust").waitFor();
  expect(await language.inputValue()).toBe("rust");
  expect(await html()).toContain("language-rust");
});

test.skipIf(!built)("the signature waits as a chip and opening it puts it into the message", async () => {
  const chip = composer().getByTitle("Show the signature (to change it for this message)");
  await chip.waitFor();
  expect(await chip.textContent()).toBe("Maya");
  expect(await editor().locator("[data-signature]").count()).toBe(0);
  await page.keyboard.type("Hello");
  await chip.click();
  await chip.waitFor({ state: "detached" });
  expect(await editor().locator("[data-signature]").textContent()).toBe("Maya");
  // The caret goes to the signature's end once the editor has drawn it: keys
  // typed before that would land in the message.
  await expect
    .poll(
      () =>
        page.evaluate(() => {
          const at = getSelection()?.focusNode;
          const element = at instanceof Element ? at : at?.parentElement;
          return document.activeElement?.contains(element ?? null) === true && element?.closest("[data-signature]") != null;
        }),
      { timeout: 10_000 },
    )
    .toBe(true);
  await page.keyboard.type(" L.");
  expect(await editor().locator("[data-signature]").textContent()).toBe("Maya L.");

  await composer().getByRole("button", { name: "Close" }).click();
  await page.getByRole("button", { name: "Compose" }).first().click();
  await composer().getByRole("button", { name: "Send this message without the signature" }).click();
  expect(await composer().getByTitle("Show the signature (to change it for this message)").count()).toBe(0);
  expect(pageErrors()).toEqual([]);
});
