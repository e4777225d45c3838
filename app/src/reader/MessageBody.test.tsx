import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { loadRemoteImagesStore } from "../core/preferences";
import { MessageBody } from "./MessageBody";
import { message } from "./testMessages";
import type { ThreadMessage } from "./readerSidecar";

const newsletter = message("n1", {
  html: '<p>News</p><img src="https://cdn.example.com/hero.jpg" alt="Hero"><img src="https://t.example.com/open.gif" width="1" height="1">',
});

function body(m: ThreadMessage, patch: Partial<Parameters<typeof MessageBody>[0]> = {}) {
  const onTrackers = vi.fn();
  render(
    <MessageBody
      message={m}
      dark={false}
      blockImages={false}
      canTranslate={false}
      translateSignal={0}
      fold={false}
      mine={false}
      autoTranslate={false}
      onTrackers={onTrackers}
      {...patch}
    />,
  );
  const frame = document.querySelector("iframe")!;
  return { frame, onTrackers, doc: () => frame.getAttribute("srcdoc")! };
}

beforeEach(() => {
  localStorage.clear();
  loadRemoteImagesStore.reload();
});

afterEach(cleanup);

test("the email frame: sandbox without scripts, marked, titled with the message id and labelled", () => {
  const { frame } = body(message("m7", { fromName: "Ann" }));
  expect(frame.getAttribute("sandbox")).toBe("allow-same-origin allow-top-navigation-by-user-activation");
  expect(frame.hasAttribute("data-email-frame")).toBe(true);
  expect(frame.getAttribute("title")).toBe("m7");
  expect(frame.getAttribute("aria-label")).toBe("Email from Ann");
  expect(frame.style.height).toBe("160px");
});

test("with remote images off the bar shows; Load images lets them load directly", () => {
  loadRemoteImagesStore.set(false);
  const { frame, doc } = body(newsletter);
  expect(screen.getByRole("status").textContent).toContain("Remote images are blocked to protect your privacy.");
  expect(doc()).toContain("img-src data: cid:; style-src");
  expect(doc()).not.toContain("https: http:");
  expect(frame.hasAttribute("data-remote-images-blocked")).toBe(true);
  fireEvent.click(screen.getByRole("button", { name: "Load images" }));
  expect(screen.queryByRole("status")).toBeNull();
  expect(doc()).toContain("img-src data: cid: https: http:");
  expect(frame.hasAttribute("data-remote-images-blocked")).toBe(false);
});

test("in the spam folder the bar shows even with remote images on", () => {
  const { doc } = body(newsletter, { blockImages: true });
  expect(screen.getByRole("button", { name: "Load images" })).toBeTruthy();
  expect(doc()).not.toContain("https: http:");
});

test("the tracking pixel is removed and reported", () => {
  const { doc, onTrackers } = body(newsletter);
  expect(doc()).not.toContain("t.example.com/open.gif");
  expect(onTrackers).toHaveBeenLastCalledWith([expect.objectContaining({})]);
  expect(onTrackers.mock.lastCall![0]).toHaveLength(1);
});

test("a mail's script, handlers, javascript: links and forms do not reach the document", () => {
  const { doc } = body(
    message("x", {
      html: '<script>parent.hacked=1</script><img src="x" onerror="parent.hacked=1"><a href="javascript:parent.hacked=1">go</a><form action="https://evil.example"><input name="q"></form><meta http-equiv="refresh" content="0;url=https://evil.example">',
    }),
  );
  const html = doc();
  expect(html).not.toMatch(/<script>parent|onerror|javascript:|<form|http-equiv="refresh"/i);
});

test("quoted text folds behind a button in the conversation layout", () => {
  const m = message("r1", {
    subject: "Re: plan",
    html: "",
    text: "Sounds good.\n\nOn Mon, Ann wrote:\n> the old plan\n> more",
  });
  const { doc } = body(m, { fold: true });
  expect(doc()).not.toContain("the old plan");
  const toggle = screen.getByRole("button", { name: "Show the quoted messages" });
  expect(toggle.getAttribute("aria-expanded")).toBe("false");
  fireEvent.click(toggle);
  expect(doc()).toContain("the old plan");
  expect(screen.getByRole("button", { name: "Hide the quoted messages" }).getAttribute("aria-expanded")).toBe("true");
});

test("an invitation that asks for an answer loses the calendar's own answer links", () => {
  const invite = {
    method: "REQUEST",
    uid: "u",
    title: "t",
    start: "2026-03-10T10:00:00",
    end: "2026-03-10T11:00:00",
    allDay: false,
    location: "",
    meetingUrl: "",
    attendees: [],
    organizedByMe: false,
    recurring: false,
  };
  const html =
    '<table><tr><td>Reply for ann@example.com</td></tr><tr><td><a href="https://calendar.google.com/calendar/event?action=RESPOND&eid=1&rst=1">Yes</a> <a href="https://calendar.google.com/calendar/event?action=RESPOND&eid=1&rst=2">No</a></td></tr><tr><td>Agenda</td></tr></table>';
  const { doc } = body(message("i1", { html, invite }));
  expect(doc()).not.toContain("action=RESPOND");
  expect(doc()).toContain("Agenda");
  cleanup();
  const { doc: own } = body(message("i2", { html, invite: { ...invite, organizedByMe: true } }));
  expect(own()).toContain("action=RESPOND");
});

test("hovering the frame leaves its title (the message id) in place and shows no tooltip", async () => {
  const { tooltipTarget } = await import("../core/tooltip");
  const { frame } = body(message("m9"));
  expect(tooltipTarget(frame)).toBeNull();
  expect(frame.getAttribute("title")).toBe("m9");
  expect(frame.hasAttribute("data-tip")).toBe(false);
});
