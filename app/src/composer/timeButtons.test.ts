// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import type { TimeButtonsCard } from "../calendar/pickTime";
import { parseTimeButtons, timeButtonsHtml } from "./timeButtons";

const url = "https://pick.example/p/0123456789abcdef0123456789abcdef";
const card: TimeButtonsCard = {
  title: "Budget review",
  length: "30 min video call",
  zone: "Europe/Paris",
  url,
  days: [
    {
      label: "Tue 4 Mar",
      times: ["10:00", "10:30", "11:00", "11:30"].map((label, i) => ({ href: `${url}?t=${i}`, label })),
    },
    { label: "Wed 5 Mar", times: [{ href: `${url}?t=9`, label: "14:00" }] },
  ],
};

function element(html: string): Element {
  return new DOMParser().parseFromString(html, "text/html").body.firstElementChild!;
}

describe("timeButtonsHtml", () => {
  test("reads back as the same card", () => {
    expect(parseTimeButtons(element(timeButtonsHtml(card)))).toEqual(card);
  });

  test("lays times out three to a row with an 8 px spacer row after each row", () => {
    const block = element(timeButtonsHtml(card));
    const firstDay = block.querySelectorAll("table table")[0]!;
    const rows = Array.from(firstDay.querySelectorAll(":scope > tbody > tr"));
    expect(rows.map((row) => row.querySelectorAll("a[data-time]").length)).toEqual([3, 0, 1, 0]);
    expect(rows[1]!.querySelector("td")!.getAttribute("height")).toBe("8");
    // A spacer cell before every time but the first of its row.
    expect(Array.from(rows[0]!.children).map((td) => td.getAttribute("width"))).toEqual(["88", "8", "88", "8", "88"]);
  });

  test("texts from mail stay text", () => {
    const title = '<img src=x onerror="alert(1)">';
    const html = timeButtonsHtml({ ...card, title, zone: "</span><b>z</b>", days: [{ label: "<i>d</i>", times: [{ href: url, label: "<u>t</u>" }] }] });
    const block = element(html);
    expect(block.querySelector("img, b, i, u")).toBeNull();
    expect(block.querySelector("[data-title]")!.textContent).toBe(title);
    expect(parseTimeButtons(block)?.days[0]?.times[0]?.label).toBe("<u>t</u>");
  });

  test("links open outside and carry the e-mail attributes", () => {
    const block = element(timeButtonsHtml(card));
    expect(block.hasAttribute("data-time-buttons")).toBe(true);
    for (const a of Array.from(block.querySelectorAll("a"))) {
      expect(a.getAttribute("target")).toBe("_blank");
      expect(a.getAttribute("rel")).toBe("noopener noreferrer");
    }
    expect(block.querySelector("a[data-url]")!.textContent).toBe("See in yours");
    expect(block.querySelector("[data-where]")!.textContent).toBe("Europe/Paris time. See in yours");
  });
});

describe("parseTimeButtons", () => {
  const block = (inner: string, dataUrl = url) =>
    element(`<div data-time-buttons=""><p data-title="">T</p><p><a data-url="" href="${dataUrl}">See</a></p>${inner}</div>`);

  test.each([
    ["a url that is not http(s)", block(`<p data-day="">Mon</p><a data-time href="${url}?t=1">9</a>`, "javascript:alert(1)")],
    ["every time link not http(s)", block('<p data-day="">Mon</p><a data-time href="mailto:a@b.c">9</a><a data-time href="javascript:x">10</a>')],
    ["times before any day", block(`<a data-time href="${url}?t=1">9</a><p data-day="">Mon</p>`)],
    ["no days", block("")],
  ])("%s gives nothing", (_case, el) => {
    expect(parseTimeButtons(el)).toBeNull();
  });

  test("drops non-http times and days left without times; the scheme test ignores case", () => {
    const el = block(
      `<p data-day="">Mon</p><a data-time href="ftp://x">8</a>` +
        `<p data-day="">Tue</p><a data-time href="HTTPS://pick.example/x">9</a><a data-time href="data:text/html,x">10</a>`,
    );
    expect(parseTimeButtons(el)).toEqual({
      title: "T",
      length: "",
      zone: "",
      url,
      days: [{ label: "Tue", times: [{ href: "HTTPS://pick.example/x", label: "9" }] }],
    });
  });
});
