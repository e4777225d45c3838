// @vitest-environment jsdom
import { afterEach, expect, test, vi } from "vitest";
import type { MailPush } from "../core/sidecar";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { mailNotificationText, notifyNewMail, withoutMutedAccounts } from "./newMailNotice";

const push = (fields: Partial<MailPush>): MailPush => ({
  type: "event",
  event: "mail",
  count: 0,
  from: "",
  subject: "",
  woke: 0,
  reminded: 0,
  ...fields,
});

const three = push({
  count: 3,
  from: "Ann",
  subject: "Lunch",
  woke: 2,
  items: [
    { accountId: 1, from: "Ann", subject: "Lunch" },
    { accountId: 2, from: "Bo", subject: "Report" },
    { accountId: 1, from: "Cy", subject: "" },
  ],
});

test.each([
  ["three new", three, [], { title: "Ann", body: "Lunch and 2 more" }],
  ["one new, no sender, no subject", push({ count: 1 }), [], { title: "New mail", body: "(no subject)" }],
  ["first account muted", three, [1], { title: "Bo", body: "Report" }],
  ["second account muted: first item of the rest", three, [2], { title: "Ann", body: "Lunch and 1 more" }],
  ["only absent accounts muted: count becomes the items", push({ count: 5, from: "A", subject: "S", items: [{ accountId: 1, from: "A", subject: "S" }] }), [7], { title: "A", body: "S" }],
  ["two woken", push({ woke: 2 }), [], { title: "2 snoozed conversations are back", body: "They are back at the top of Arrivals." }],
  ["one woken", push({ woke: 1, items: [] }), [3], { title: "A snoozed conversation is back", body: "They are back at the top of Arrivals." }],
  ["one reminded without subject", push({ reminded: 1 }), [], { title: "No reply yet", body: "(no subject)" }],
  ["three reminded", push({ reminded: 3, remindedSubject: "x" }), [], { title: "No reply yet", body: "3 conversations you sent" }],
  ["all new mail muted: the woken go too", three, [1, 2], null],
  ["all muted, but a reminder stays", { ...three, reminded: 1, remindedSubject: "Offer" }, [1, 2], { title: "No reply yet", body: "Offer" }],
  ["nothing", push({}), [], null],
])("%s", (_, notice, muted, text) => {
  expect(mailNotificationText(withoutMutedAccounts(notice, new Set(muted)))).toEqual(text);
});

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.remove();
  shell = undefined;
  localStorage.clear();
});

test("a notice reaches the shell only while the window is in the background, and never for a muted account", async () => {
  const sent: unknown[] = [];
  shell = installFakeShell({
    "plugin:notification|is_permission_granted": () => true,
    "plugin:notification|notify": (args) => sent.push(args.options),
  });
  const focused = vi.spyOn(document, "hasFocus").mockReturnValue(true);
  notifyNewMail(three);
  await new Promise((r) => setTimeout(r, 20));
  expect(sent).toEqual([]);

  focused.mockReturnValue(false);
  localStorage.setItem("quillpost.notifyMuted", "[1,2]");
  notifyNewMail(three);
  await new Promise((r) => setTimeout(r, 20));
  expect(sent).toEqual([]);

  localStorage.setItem("quillpost.notifyMuted", "[2]");
  notifyNewMail(three);
  await vi.waitFor(() => expect(sent).toEqual([{ title: "Ann", body: "Lunch and 1 more" }]));
});
