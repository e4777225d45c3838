import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { readLanguagesStore, translateToStore } from "../core/preferences";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { TranslateResult } from "./readerSidecar";
import { deferred, message } from "./testMessages";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { frameMenuItems, useFrameTranslation } = await import("./frameTranslation");
type FrameTranslation = ReturnType<typeof useFrameTranslation>;
const { TranslationBar, translationBarText } = await import("./TranslationBar");
const { TranslationPopover, placeTranslationPopover } = await import("./TranslationPopover");

const german: TranslateResult = { from: "German", same: false, text: "Hello Maya,\nthe quote is attached.", cut: false };

let current: FrameTranslation;
let frameEl: HTMLIFrameElement;
let ids = 0;

// The body's translation parts around a plain frame holding `html`.
function Body({ id, html, canTranslate }: { id: string; html: string; canTranslate: boolean }) {
  const frame = useRef<HTMLIFrameElement | null>(null);
  const t = useFrameTranslation(frame, message(id, { text: "Hallo aus dem Text" }), canTranslate);
  current = t;
  return (
    <div>
      <TranslationBar translation={t} />
      {t.showing && <div data-testid="translated">{t.showing.text}</div>}
      <iframe
        ref={(el) => {
          frame.current = el;
          if (el && el.contentDocument && !el.dataset.filled) {
            el.dataset.filled = "1";
            el.contentDocument.body.innerHTML = html;
            frameEl = el;
          }
        }}
        title={id}
      />
      {t.popover && <TranslationPopover popover={t.popover} onClose={t.closePopover} />}
    </div>
  );
}

function mount(html = "<p>Hallo Maya, anbei das Angebot.</p>", canTranslate = true) {
  const id = `ft-${++ids}`;
  const view = render(<Body id={id} html={html} canTranslate={canTranslate} />);
  return { id, rerender: (can: boolean) => view.rerender(<Body id={id} html={html} canTranslate={can} />) };
}

function selectInFrame(text: string) {
  const doc = frameEl.contentDocument!;
  const node = [...doc.body.querySelectorAll("*")].find((el) => el.textContent === text)!;
  doc.getSelection()!.selectAllChildren(node);
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

const bar = () => screen.getByRole("status");

beforeEach(() => {
  localStorage.clear();
  translateToStore.reload();
  readLanguagesStore.reload();
  translateToStore.set("English");
  sidecar.reset();
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

describe("the whole email", () => {
  test("without a selection: the frame's text goes out with the message id, the bar follows, Show original flips", async () => {
    const answer = deferred<TranslateResult>();
    sidecar.answer({ "ai.translate": () => answer.promise });
    const { id } = mount();
    act(() => current.run());
    expect(bar().textContent).toBe("Translating into English…");
    expect(within(bar()).queryByRole("button", { name: "Close" })).toBeNull();
    expect(sidecar.calls[0]!.params).toEqual({ text: "Hallo Maya, anbei das Angebot.", to: "English", messageId: id });

    answer.resolve(german);
    await flush();
    expect(bar().textContent).toContain("Translated from German.");
    expect(screen.getByTestId("translated").textContent).toBe("Hello Maya,\nthe quote is attached.");
    expect(current.menuFunctions.wholeLabel).toBe("Show original");

    fireEvent.click(screen.getByRole("button", { name: "Show original" }));
    expect(bar().textContent).toContain("Showing the original.");
    expect(screen.queryByTestId("translated")).toBeNull();
    expect(current.menuFunctions.wholeLabel).toBe("Show translation");
    fireEvent.click(screen.getByRole("button", { name: "Show translation" }));
    expect(screen.getByTestId("translated")).toBeTruthy();
    expect(sidecar.callsOf("ai.translate")).toBe(1);

    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(current.menuFunctions.wholeLabel).toBe("Translate email");
  });

  test("a blank frame sends the message's text instead", async () => {
    sidecar.answer({ "ai.translate": () => german });
    mount("   ");
    act(() => current.run());
    await flush();
    expect(sidecar.calls[0]!.params!.text).toBe("Hallo aus dem Text");
  });

  test("an answer already in the target shows no toggle; Translate again asks again and gets the cached answer", async () => {
    sidecar.answer({ "ai.translate": () => ({ from: "English", same: true, text: "Hello", cut: false }) });
    mount("<p>Hello there</p>");
    act(() => current.run());
    await flush();
    expect(bar().textContent).toBe("This email is already in English.");
    expect(screen.queryByRole("button", { name: /Show/ })).toBeNull();
    expect(screen.queryByTestId("translated")).toBeNull();
    act(() => current.run());
    await flush();
    expect(bar().textContent).toBe("This email is already in English.");
    expect(sidecar.callsOf("ai.translate")).toBe(1);
  });

  test("a failure shows its text; pressing again retries", async () => {
    sidecar.answer({
      "ai.translate": () => {
        throw new Error("AI translation is turned off. Turn it on in Settings, under AI.");
      },
    });
    mount();
    act(() => current.run());
    await flush();
    expect(bar().textContent).toBe("Translation failed: AI translation is turned off. Turn it on in Settings, under AI.");
    sidecar.answer({ "ai.translate": () => german });
    act(() => current.menuFunctions.translateWhole());
    await flush();
    expect(bar().textContent).toContain("Translated from German.");
  });

  test("a second start while one is loading asks nothing more; an answer after Close is dropped", async () => {
    const answer = deferred<TranslateResult>();
    sidecar.answer({ "ai.translate": () => answer.promise });
    mount();
    act(() => current.run());
    act(() => current.run());
    expect(sidecar.callsOf("ai.translate")).toBe(1);
    act(() => current.clear());
    answer.resolve(german);
    await flush();
    expect(screen.queryByRole("status")).toBeNull();
  });

  test("automatic translation starts only for a language the user does not read", async () => {
    sidecar.answer({ "ai.translate": () => german });
    mount();
    act(() => current.auto("Thanks for the files, we will have them ready for you on Friday and you can pick them up."));
    expect(sidecar.callsOf("ai.translate")).toBe(0);
    act(() => current.auto("Hallo Maya, wir haben das Angebot für dich und die Piktogramme mit den Farben, bitte sieh es dir an."));
    await flush();
    expect(bar().textContent).toContain("Translated from German.");
    // Once there is a state, the check leaves it alone.
    act(() => current.auto("und der die das ist nicht ich sie wir mit"));
    expect(sidecar.callsOf("ai.translate")).toBe(1);
  });
});

describe("a selection", () => {
  test("the Translate action with a selection opens the popover; its answer shows with Copy", async () => {
    const answer = deferred<TranslateResult>();
    sidecar.answer({ "ai.translate": () => answer.promise });
    mount("<p>Mit freundlichen Grüßen</p><p>Henrik</p>");
    selectInFrame("Mit freundlichen Grüßen");
    act(() => current.run());
    const dialog = screen.getByRole("dialog", { name: "Translation" });
    expect(dialog.textContent).toBe("Translating into English…");
    expect(sidecar.calls[0]!.params).toEqual({ text: "Mit freundlichen Grüßen", to: "English" });
    expect(screen.queryByRole("status")).toBeNull();

    answer.resolve({ from: "German", same: false, text: "Kind regards", cut: false });
    await flush();
    expect(dialog.textContent).toContain("From German");
    expect(dialog.textContent).toContain("Kind regards");
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    fireEvent.click(within(dialog).getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith("Kind regards");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("an answer for an earlier selection is dropped", async () => {
    const first = deferred<TranslateResult>();
    const second = deferred<TranslateResult>();
    const answers = [first, second];
    sidecar.answer({ "ai.translate": () => answers.shift()!.promise });
    mount();
    act(() => current.menuFunctions.translateSelection("Angebot"));
    act(() => current.menuFunctions.translateSelection("Hallo Maya"));
    first.resolve({ from: "German", same: false, text: "Quote", cut: false });
    await flush();
    const dialog = screen.getByRole("dialog", { name: "Translation" });
    expect(dialog.textContent).toBe("Translating into English…");
    second.resolve({ from: "German", same: false, text: "Hello Maya", cut: false });
    await flush();
    expect(dialog.textContent).toContain("Hello Maya");
    expect(dialog.textContent).not.toContain("Quote");
  });

  test("already in the target: the source itself; a failure shows its text; Escape or a press outside closes", async () => {
    sidecar.answer({ "ai.translate": () => ({ from: "English", same: true, text: "ignored", cut: false }) });
    mount();
    act(() => current.menuFunctions.translateSelection("Good morning"));
    await flush();
    expect(screen.getByRole("dialog").textContent).toContain("Already in English");
    expect(screen.getByRole("dialog").textContent).toContain("Good morning");
    // Escape closes the popover and goes no further (the reader closes on it otherwise).
    const behind = vi.fn();
    window.addEventListener("keydown", behind);
    fireEvent.keyDown(window, { key: "Escape" });
    window.removeEventListener("keydown", behind);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(behind).not.toHaveBeenCalled();

    sidecar.answer({
      "ai.translate": () => {
        throw new Error("The translation took too long.");
      },
    });
    act(() => current.menuFunctions.translateSelection("Hallo"));
    await flush();
    expect(screen.getByRole("dialog").textContent).toBe("Translation failed: The translation took too long.");
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("the popover stays inside the window", () => {
    expect(placeTranslationPopover(900, 700, { width: 1000, height: 760 })).toEqual({ left: 632, top: 640, width: 360 });
    expect(placeTranslationPopover(-40, 10, { width: 300, height: 500 })).toEqual({ left: 8, top: 10, width: 284 });
  });
});

describe("the frame's own menu", () => {
  function rightClick(target: Element) {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 30, clientY: 12 });
    act(() => {
      target.dispatchEvent(event);
    });
    return event;
  }

  test("with translation on it replaces the browser's menu, naming the link and the selection", () => {
    const { rerender } = mount('<p>Hallo <a href="https://example.de/angebot">das Angebot</a></p>');
    const stop = current.listen(frameEl.contentDocument!);
    const link = frameEl.contentDocument!.querySelector("a")!;
    selectInFrame("das Angebot");
    expect(rightClick(link.firstChild as unknown as Element).defaultPrevented).toBe(true);
    expect(current.frameMenu).toMatchObject({ selection: "das Angebot", link: "https://example.de/angebot" });

    rerender(false);
    act(() => current.closeFrameMenu());
    expect(rightClick(link).defaultPrevented).toBe(false);
    expect(current.frameMenu).toBeNull();
    stop();
    rerender(true);
    expect(rightClick(link).defaultPrevented).toBe(false);
  });

  test.each([
    ["a link and a selection", { link: "https://a.example", selection: "Hallo" }, ["Copy link address", "Copy", "Translate selection"]],
    ["a selection", { link: null, selection: "Hallo" }, ["Copy", "Translate selection"]],
    ["nothing", { link: null, selection: "" }, ["Show original"]],
  ])("items with %s", (_case, state, labels) => {
    const functions = { canTranslate: true, translateSelection: vi.fn(), translateWhole: vi.fn(), wholeLabel: "Show original" };
    const items = frameMenuItems({ x: 0, y: 0, ...state }, functions);
    expect(items.map((i) => i.label)).toEqual(labels);
    items.at(-1)!.onClick!();
    if (state.selection) expect(functions.translateSelection).toHaveBeenCalledWith("Hallo");
    else expect(functions.translateWhole).toHaveBeenCalled();
  });
});

test.each([
  [{ phase: "loading" }, "Translating into Finnish…"],
  [{ phase: "failed", message: "no key" }, "Translation failed: no key"],
  [{ phase: "done", original: false, result: { from: "English", same: true, text: "", cut: false } }, "This email is already in Finnish."],
  [{ phase: "done", original: true, result: { from: "German", same: false, text: "", cut: true } }, "Showing the original."],
  [{ phase: "done", original: false, result: { from: "German", same: false, text: "", cut: false } }, "Translated from German."],
  [
    { phase: "done", original: false, result: { from: "German", same: false, text: "", cut: true } },
    "Translated from German. The email is long, so only its first part was translated.",
  ],
] as const)("the bar's text for %j", (whole, text) => {
  expect(translationBarText(whole as Parameters<typeof translationBarText>[0], "Finnish")).toBe(text);
});
