import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { deferred, message, thread, type Deferred } from "./testMessages";
import type { ThreadMessage } from "./readerSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { Reader, offlinePartialText, offlineSavedCopyText } = await import("./Reader");

interface Answers {
  cached: Deferred<ThreadMessage[]>;
  live: Deferred<ThreadMessage[]>[];
  images: Deferred<Record<string, string>>[];
}

// Each call of a method takes the next of its pending answers.
function pendingAnswers(liveCalls = 1, imageCalls = 0): Answers {
  const a: Answers = {
    cached: deferred(),
    live: Array.from({ length: liveCalls }, () => deferred<ThreadMessage[]>()),
    images: Array.from({ length: imageCalls }, () => deferred<Record<string, string>>()),
  };
  let live = 0;
  let images = 0;
  sidecar.answer({
    "thread.cached": () => a.cached.promise,
    "thread.get": () => a.live[live++]!.promise,
    "thread.images": () => a.images[images++]!.promise,
  });
  return a;
}

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});

async function settleWith<T>(d: Deferred<T>, value: T) {
  d.resolve(value);
  await flush();
}

async function failWith<T>(d: Deferred<T>, message: string) {
  d.reject(new Error(message));
  await flush();
}

// The ids of the open messages, in thread order.
const messageArticles = () => screen.queryAllByRole("article").filter((a) => a.getAttribute("aria-label")!.startsWith("Message from"));

function expandedIds(): string[] {
  return messageArticles()
    .filter((article) => within(article).getAllByRole("button")[0]!.getAttribute("aria-expanded") === "true")
    .map((article) => article.getAttribute("aria-label")!.replace("Message from Sender ", ""));
}

const shownIds = () => messageArticles().map((a) => a.getAttribute("aria-label")!.replace("Message from Sender ", ""));

function toggle(id: string) {
  const article = screen.getByRole("article", { name: `Message from Sender ${id}` });
  fireEvent.click(within(article).getAllByRole("button")[0]!);
}

beforeEach(() => {
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

describe("loading a thread", () => {
  test("asks for the stored and the live copy at once and shows Loading… meanwhile", async () => {
    pendingAnswers();
    render(<Reader threadId="t1" />);
    await flush();
    expect(sidecar.calls.map((c) => c.method)).toEqual(["thread.cached", "thread.get"]);
    expect(sidecar.calls.map((c) => c.params)).toEqual([{ threadId: "t1" }, { threadId: "t1" }]);
    expect(screen.getByText("Loading…")).toBeTruthy();
  });

  test("cached 3, live 4: the 4th replaces the 3rd as the only open message", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await settleWith(a.cached, thread(3));
    expect(shownIds()).toEqual(["m1", "m2", "m3"]);
    expect(expandedIds()).toEqual(["m3"]);
    await settleWith(a.live[0]!, thread(4));
    expect(shownIds()).toEqual(["m1", "m2", "m3", "m4"]);
    expect(expandedIds()).toEqual(["m4"]);
    expect(screen.queryByRole("status")).toBeNull();
  });

  test("cached 3, live 4, with the 1st opened in between: 1st, 3rd and 4th are open", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await settleWith(a.cached, thread(3));
    toggle("m1");
    expect(expandedIds()).toEqual(["m1", "m3"]);
    await settleWith(a.live[0]!, thread(4));
    expect(expandedIds()).toEqual(["m1", "m3", "m4"]);
  });

  test("a live copy with the same messages leaves the expansion as the user left it", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await settleWith(a.cached, thread(3));
    toggle("m2");
    await settleWith(a.live[0]!, thread(3));
    expect(expandedIds()).toEqual(["m2", "m3"]);
  });

  test("a late stored copy after the live one is ignored", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await settleWith(a.live[0]!, thread(2));
    await settleWith(a.cached, thread(1));
    expect(shownIds()).toEqual(["m1", "m2"]);
    expect(expandedIds()).toEqual(["m2"]);
  });

  test("an empty live answer before the stored copy: the stored thread with the offline notice", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await settleWith(a.live[0]!, []);
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settleWith(a.cached, thread(2));
    expect(shownIds()).toEqual(["m1", "m2"]);
    expect(expandedIds()).toEqual(["m2"]);
    expect(screen.getByRole("status").textContent).toBe(offlineSavedCopyText);
  });

  test("an empty live answer and an empty store show an empty thread", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await settleWith(a.cached, []);
    await settleWith(a.live[0]!, []);
    expect(screen.getByRole("heading").textContent).toBe("(no subject)");
    expect(screen.getByText("0 messages")).toBeTruthy();
    expect(screen.queryByRole("status")).toBeNull();
  });

  test("a live failure without a stored copy shows only the failure's text", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await failWith(a.live[0]!, "the mail server is unreachable");
    await failWith(a.cached, "no store");
    expect(screen.getByText("the mail server is unreachable")).toBeTruthy();
    expect(screen.queryByRole("heading")).toBeNull();
    expect(messageArticles()).toEqual([]);
  });

  test("a live failure with a stored copy shows it with the saved-copy notice", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await settleWith(a.cached, thread(2));
    await failWith(a.live[0]!, "timed out");
    expect(shownIds()).toEqual(["m1", "m2"]);
    expect(screen.getByRole("status").textContent).toBe(offlineSavedCopyText);
    expect(screen.queryByText("timed out")).toBeNull();
  });

  test("a live failure with a stored copy that holds a pending message says part has not loaded", async () => {
    const a = pendingAnswers();
    render(<Reader threadId="t1" />);
    await failWith(a.live[0]!, "timed out");
    await settleWith(a.cached, [message("m1"), message("m2", { pending: true, html: "", text: "Short" }, 5)]);
    expect(screen.getByRole("status").textContent).toBe(offlinePartialText);
    expect(screen.getByText("Loading the full email…")).toBeTruthy();
  });

  test("answers for a thread no longer shown are dropped", async () => {
    const first = pendingAnswers();
    const view = render(<Reader threadId="t1" />);
    const second = pendingAnswers();
    view.rerender(<Reader threadId="t2" />);
    await settleWith(first.cached, thread(3));
    await settleWith(first.live[0]!, thread(3));
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settleWith(second.live[0]!, [message("x1")]);
    expect(shownIds()).toEqual(["x1"]);
  });
});

describe("embedded images", () => {
  test("a live message with pending images gets the html from thread.images", async () => {
    const a = pendingAnswers(1, 1);
    render(<Reader threadId="t1" />);
    await settleWith(a.cached, []);
    await settleWith(a.live[0]!, [message("m1", { imagesPending: true, html: '<img src="cid:x">' })]);
    expect(sidecar.callsOf("thread.images")).toBe(1);
    const frame = () => document.querySelector("iframe[data-email-frame]")!;
    expect(frame().getAttribute("srcdoc")).toContain('img[src^="cid:"]{visibility:hidden}');
    await settleWith(a.images[0]!, { m1: '<img src="data:image/png;base64,AAAA">' });
    expect(frame().getAttribute("srcdoc")).toContain("data:image/png;base64,AAAA");
    expect(frame().getAttribute("srcdoc")).not.toContain("visibility:hidden");
  });

  test("a failing thread.images clears the pending flag and keeps the html", async () => {
    const a = pendingAnswers(1, 1);
    render(<Reader threadId="t1" />);
    await settleWith(a.live[0]!, [message("m1", { imagesPending: true, html: "<p>kept</p>" })]);
    await failWith(a.images[0]!, "offline");
    const doc = document.querySelector("iframe[data-email-frame]")!.getAttribute("srcdoc")!;
    expect(doc).toContain("<p>kept</p>");
    expect(doc).not.toContain("visibility:hidden");
  });

  test("a re-read that brings imagesPending for a message already showing its images keeps them", async () => {
    const a = pendingAnswers(2, 1);
    const view = render(<Reader threadId="t1" refreshKey="1" />);
    await settleWith(a.cached, []);
    await settleWith(a.live[0]!, [message("m1", { imagesPending: true, html: '<img src="cid:x">' })]);
    await settleWith(a.images[0]!, { m1: '<img src="data:image/png;base64,AAAA">' });
    view.rerender(<Reader threadId="t1" refreshKey="2" />);
    await settleWith(a.live[1]!, [
      message("m1", { imagesPending: true, html: '<img src="cid:x">' }),
      message("m2", {}, 30),
    ]);
    expect(sidecar.callsOf("thread.get")).toBe(2);
    expect(sidecar.callsOf("thread.images")).toBe(1);
    expect(expandedIds()).toEqual(["m1", "m2"]);
    const first = document.querySelector('iframe[title="m1"]')!.getAttribute("srcdoc")!;
    expect(first).toContain("data:image/png;base64,AAAA");
  });

  test("the first refresh key does nothing; a failed or empty re-read changes nothing", async () => {
    const a = pendingAnswers(3);
    const view = render(<Reader threadId="t1" refreshKey="1" />);
    await settleWith(a.live[0]!, thread(2));
    expect(sidecar.callsOf("thread.get")).toBe(1);
    view.rerender(<Reader threadId="t1" refreshKey="2" />);
    await failWith(a.live[1]!, "offline");
    view.rerender(<Reader threadId="t1" refreshKey="3" />);
    await settleWith(a.live[2]!, []);
    expect(shownIds()).toEqual(["m1", "m2"]);
  });
});

describe("header", () => {
  test("subject, count and toolbar texts", async () => {
    const a = pendingAnswers();
    const onArchive = vi.fn();
    render(<Reader threadId="t1" onArchive={onArchive} onStar={() => {}} starred onBack={() => {}} />);
    await settleWith(a.live[0]!, thread(1));
    expect(screen.getByRole("heading").textContent).toBe("Plans for spring");
    expect(screen.getByText("1 message")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Unstar (s)" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Back to the list (Esc)" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /^Archive \(/ }));
    expect(onArchive).toHaveBeenCalledOnce();
    expect(screen.queryByRole("button", { name: /^Delete/ })).toBeNull();
  });

  test("the newest invitation that asks for an answer is handed to the host, and null at the end", async () => {
    const a = pendingAnswers();
    const onInvite = vi.fn();
    const invite = {
      method: "REQUEST",
      uid: "u1",
      title: "Review",
      start: "2026-03-10T10:00:00",
      end: "2026-03-10T11:00:00",
      allDay: false,
      location: "",
      meetingUrl: "",
      attendees: [],
      organizedByMe: false,
      recurring: false,
    };
    // The invitation card asks for the invitation's day.
    sidecar.answer({ "calendar.events": () => ({ events: [], accounts: [] }) });
    const view = render(<Reader threadId="t1" onInvite={onInvite} />);
    await settleWith(a.live[0]!, [message("m1", { invite }), message("m2", { invite: { ...invite, organizedByMe: true, uid: "u2" } }, 5)]);
    expect(onInvite).toHaveBeenLastCalledWith(invite);
    view.unmount();
    expect(onInvite).toHaveBeenLastCalledWith(null);
  });
});

describe("translation", () => {
  const english = { from: "German", same: false, text: "Hello from the translation", cut: false };

  test("each new tick from the mailbox translates the newest open message; the first value does not", async () => {
    const a = pendingAnswers();
    sidecar.answer({ "ai.translate": () => english });
    const view = render(<Reader threadId="t1" canTranslate translateTick={4} />);
    await settleWith(a.live[0]!, [message("m1", { text: "Hallo eins" }), message("m2", { text: "Hallo zwei" }, 5)]);
    expect(sidecar.callsOf("ai.translate")).toBe(0);
    view.rerender(<Reader threadId="t1" canTranslate translateTick={5} />);
    await flush();
    expect(sidecar.calls.find((c) => c.method === "ai.translate")!.params).toMatchObject({ text: "Hallo zwei", messageId: "m2" });
    expect(screen.getByText("Hello from the translation")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Show original" })).toBeTruthy();
  });

  test("the message's Translate button shows only with translation on", async () => {
    const a = pendingAnswers();
    sidecar.answer({ "ai.translate": () => english });
    const view = render(<Reader threadId="t1" />);
    await settleWith(a.live[0]!, [message("m9", { text: "Hallo neun" })]);
    const label = "Translate (the selected text, or the whole email)";
    expect(screen.queryByRole("button", { name: label })).toBeNull();
    view.rerender(<Reader threadId="t1" canTranslate />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    await flush();
    expect(screen.getByText("Hello from the translation")).toBeTruthy();
  });
});
