// @vitest-environment jsdom
import { expect, test } from "vitest";
import { asksForAnswer, rsvpLinkPattern, stripCalendarRsvpBlock } from "./invitation";

const link = (query: string) => `https://calendar.google.com/calendar/event?${query}`;

test("answer links are Google Calendar event pages with action=RESPOND as a whole parameter", () => {
  expect(rsvpLinkPattern.test(link("action=RESPOND&eid=1"))).toBe(true);
  expect(rsvpLinkPattern.test(link("eid=1&action=respond"))).toBe(true);
  expect(rsvpLinkPattern.test(link("eid=1&action=RESPOND#x"))).toBe(true);
  expect(rsvpLinkPattern.test(link("xaction=RESPOND"))).toBe(false);
  expect(rsvpLinkPattern.test(link("action=RESPONDED"))).toBe(false);
  expect(rsvpLinkPattern.test("https://example.com/calendar/event?action=RESPOND")).toBe(false);
});

test("links in a row after a Reply row: both rows go", () => {
  const html =
    "<table><tr><td>Agenda</td></tr><tr><td>Reply for ann@example.com</td></tr>" +
    `<tr><td><a href="${link("action=RESPOND&rst=1")}">Yes</a><a href="${link("action=RESPOND&rst=2")}">No</a></td></tr></table>`;
  const out = stripCalendarRsvpBlock(html);
  expect(out).toContain("<html>");
  expect(out).toContain("Agenda");
  expect(out).not.toContain("Reply for");
  expect(out).not.toContain("RESPOND");
});

test("links without a Reply row: the smallest element holding them goes", () => {
  const html = `<div><p>Keep</p><div id="rsvp"><a href="${link("action=RESPOND&a=1")}">Yes</a> <a href="${link("action=RESPOND&a=2")}">No</a></div></div>`;
  const out = stripCalendarRsvpBlock(html);
  expect(out).toContain("Keep");
  expect(out).not.toContain('id="rsvp"');
});

test("links directly in the body, or none at all, leave the html unchanged", () => {
  const bare = `<a href="${link("action=RESPOND&a=1")}">Yes</a> <a href="${link("action=RESPOND&a=2")}">No</a>`;
  expect(stripCalendarRsvpBlock(bare)).toBe(bare);
  expect(stripCalendarRsvpBlock("<p>plain</p>")).toBe("<p>plain</p>");
});

test("only an invitation that is a request not organised by the user asks for an answer", () => {
  const invite = { method: "REQUEST", organizedByMe: false } as Parameters<typeof asksForAnswer>[0];
  expect(asksForAnswer(invite)).toBe(true);
  expect(asksForAnswer({ ...invite!, organizedByMe: true })).toBe(false);
  expect(asksForAnswer({ ...invite!, method: "CANCEL" })).toBe(false);
  expect(asksForAnswer(undefined)).toBe(false);
});
