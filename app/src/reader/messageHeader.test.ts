import { describe, expect, test } from "vitest";
import {
  avatarHue,
  initials,
  messageSnippet,
  recipientsOf,
  recipientsTooltip,
  sentStatus,
  snippetText,
} from "./messageHeader";
import { message } from "./testMessages";

const self = new Set(["me@example.com"]);
const list = (prefix: string, n: number) =>
  Array.from({ length: n }, (_, i) => `${prefix} ${i + 1} <${prefix.toLowerCase()}${i + 1}@example.com>`).join(", ");

describe("recipients tooltip", () => {
  test("12 To and 3 Cc: ten To names, no Cc line, and 5 more", () => {
    const tip = recipientsTooltip(recipientsOf({ to: list("To", 12), cc: list("Cc", 3) }), self);
    const lines = tip.split("\n");
    expect(lines).toHaveLength(2);
    expect(lines[0]).toBe(`To: ${Array.from({ length: 10 }, (_, i) => `To ${i + 1}`).join(", ")}`);
    expect(lines[1]).toBe("and 5 more");
  });

  test("Cc names fill what is left of the ten; the user is me", () => {
    const tip = recipientsTooltip(recipientsOf({ to: `${list("To", 8)}, ME@example.com`, cc: list("Cc", 3) }), self);
    expect(tip.split("\n")).toEqual([
      `To: ${Array.from({ length: 8 }, (_, i) => `To ${i + 1}`).join(", ")}, me`,
      "Cc: Cc 1",
      "and 2 more",
    ]);
  });

  test("without Cc there is one line", () => {
    expect(recipientsTooltip(recipientsOf({ to: "a@example.com", cc: "" }), self)).toBe("To: a@example.com");
  });
});

describe("sent status", () => {
  test.each([
    ["FW: numbers", true, "forwarded"],
    ["Fwd: numbers", true, "forwarded"],
    ["  fw:x", true, "forwarded"],
    ["Re: numbers", true, "replied"],
    ["Regarding numbers", true, null],
    ["FW: numbers", false, null],
    ["Re: numbers", undefined, null],
  ] as const)("%j sent=%s → %s", (subject, sent, expected) => {
    expect(sentStatus({ subject, sent })).toBe(expected);
  });
});

describe("initials", () => {
  test.each([
    ["Anna-Liisa Maria Virtanen", "a@example.com", "AV"],
    ["", "jean.dupont@example.com", "JD"],
    ["", "jean@example.com", "J"],
    ["..--", "x@example.com", "?"],
    ["  cher  ", "x@example.com", "C"],
    ["", "", "?"],
  ])("%j <%s> → %s", (name, email, expected) => {
    expect(initials(name, email)).toBe(expected);
  });
});

test("the avatar hue depends on the address only, in any case", () => {
  const hue = avatarHue("Ann@Example.com");
  expect(hue).toBe(avatarHue("ann@example.com"));
  expect(hue).toBeGreaterThanOrEqual(0);
  expect(hue).toBeLessThan(360);
  // Java-style string hash, reduced to 32 bits at each step.
  let h = 0;
  for (const c of "ann@example.com") h = (h * 31 + c.charCodeAt(0)) | 0;
  expect(hue).toBe(Math.abs(h) % 360);
});

describe("snippet", () => {
  test("tags, styles and entities go; ampersands are decoded last", () => {
    expect(snippetText("<style>p{color:red}</style><p>A&nbsp;&lt;b&gt; &amp;lt; &quot;q&quot; &#39;s&#39;</p>")).toBe(
      `A <b> &lt; "q" 's'`,
    );
    expect(snippetText("x".repeat(200))).toHaveLength(120);
  });

  test("conversation layout leaves the quoted part out; the list layout takes the text", () => {
    const m = message("m1", {
      subject: "Re: plan",
      html: "",
      text: "Sounds good.\n\nOn Mon, Ann wrote:\n> the plan\n> more",
    });
    expect(messageSnippet(m, true)).toBe("Sounds good.");
    expect(messageSnippet(m, false)).toContain("the plan");
    expect(messageSnippet(message("m2", { text: "  ", html: "<b>from html</b>" }), false)).toBe("from html");
  });
});
