import { expect, test } from "vitest";
import { showRoute } from "./showRoutes";

test.each([
  ["settings/ai", { kind: "settings", page: "ai" }],
  ["settings/rules", { kind: "settings", page: "rules" }],
  ["view/arrivals", { kind: "view", view: { kind: "inbox" } }],
  ["view/inbox", { kind: "view", view: { kind: "mailbox" } }],
  ["view/sent", { kind: "view", view: { kind: "system", id: "SENT", name: "Sent" } }],
  ["view/starred", { kind: "view", view: { kind: "starred" } }],
  ["view/snoozed", { kind: "view", view: { kind: "snoozed" } }],
  ["calendar/week", { kind: "week" }],
  ["calendar/day", { kind: "dayPanel" }],
  ["view/starred/extra", { kind: "view", view: { kind: "starred" } }],
  // Places the screen does not know are ignored.
  ["view/drafts", null],
  ["view/constructor", null],
  ["calendar/month", null],
  ["help/keys", null],
  ["settings", null],
  ["settings/", null],
  ["settings/wallpaper", null],
  ["", null],
  [42, null],
  [null, null],
])("%j goes to %j", (detail, route) => {
  expect(showRoute(detail)).toEqual(route);
});
