// @vitest-environment jsdom
// Whole mail bodies through the reader's pipeline: fold, sanitise, clean
// links, remove trackers, adapt colours, relay and wrap pictures.
import { afterEach, describe, expect, test, vi } from "vitest";
import { prepareBodyHtml, type BodyPipelineOptions } from "./bodyPipeline";
import { foldQuoted } from "./quotes";
import { blockedTrackersText } from "./trackers";
import { imageLinkHost, parseImageLink } from "./zoomLinks";
import forwardEn from "./testdata/forward-en.html?raw";
import malformed from "./testdata/malformed.html?raw";
import newsletter from "./testdata/newsletter.html?raw";
import plain from "./testdata/plain.txt?raw";
import replyAppleFi from "./testdata/reply-apple-fi.html?raw";
import replyEs from "./testdata/reply-es.txt?raw";
import replyGmailEn from "./testdata/reply-gmail-en.html?raw";
import replyOutlookEn from "./testdata/reply-outlook-en.txt?raw";
import replyOutlookFr from "./testdata/reply-outlook-fr.html?raw";
import replyThunderbirdDe from "./testdata/reply-thunderbird-de.html?raw";

interface Mail {
  name: string;
  subject: string;
  html: string;
  text: string;
}

const corpus: Mail[] = [
  { name: "newsletter", subject: "Tomatoes on a balcony · Issue 42", html: newsletter, text: "Grow something this month." },
  { name: "Gmail reply (English)", subject: "Re: Climbing on Sunday?", html: replyGmailEn, text: "Yes please!" },
  { name: "Thunderbird reply (German)", subject: "AW: Angebot Wegeleitsystem", html: replyThunderbirdDe, text: "Hallo Herr Vogel" },
  { name: "Outlook reply (French)", subject: "RE: Couverture", html: replyOutlookFr, text: "C’est magnifique !" },
  { name: "Apple Mail reply (Finnish)", subject: "Re: Palaveri", html: replyAppleFi, text: "Kiitos" },
  { name: "plain reply (Spanish)", subject: "RE: Fotos de Granada", html: "", text: replyEs },
  { name: "plain Outlook reply (English)", subject: "RE: Offer", html: "", text: replyOutlookEn },
  { name: "forward", subject: "Fwd: Your receipt", html: forwardEn, text: "Ben, this is the one" },
  { name: "plain notification", subject: "New sign-in to Nordbank Online", html: "", text: plain },
  { name: "malformed", subject: "Re: hello", html: malformed, text: "Hello there" },
];

const urlAttributes = ["href", "src", "xlink:href", "action", "formaction", "background", "poster", "cite", "longdesc", "ping"];
const ignored = /[\u0000-\u0020\u00a0\u1680\u180e\u2000-\u2029\u205f\u3000]/g;

// What must hold for any body that reaches a frame.
function expectSafe(html: string): void {
  const doc = new DOMParser().parseFromString(`<!doctype html><body>${html}`, "text/html");
  expect(doc.querySelectorAll("script, iframe, object, embed, form, base, meta")).toHaveLength(0);
  for (const el of Array.from(doc.querySelectorAll("*"))) {
    for (const attr of Array.from(el.attributes)) {
      expect(attr.name.startsWith("on"), `${el.localName} ${attr.name}`).toBe(false);
      expect(attr.name).not.toBe("srcset");
      if (!urlAttributes.includes(attr.name)) continue;
      const value = attr.value.replace(ignored, "");
      const inlinePicture = el.localName === "img" && attr.name === "src" && /^data:image\//i.test(value);
      expect(inlinePicture || /^(?:https?:|mailto:|cid:)/i.test(value), `${el.localName} ${attr.name}=${attr.value}`).toBe(true);
    }
  }
}

// The conversation layout: fold, then prepare what the frame shows.
function show(mail: Mail, options: Partial<BodyPipelineOptions> = {}) {
  const folded = foldQuoted(mail.subject, mail.html, mail.text);
  const source = folded ?? { html: mail.html, text: mail.text };
  const prepared = prepareBodyHtml(source.html, {
    messageId: "msg/1",
    cleanLinks: true,
    blockTrackers: true,
    dark: false,
    showRemote: false,
    relayed: false,
    ...options,
  });
  return { folded, source, ...prepared };
}

const text = (html: string) => new DOMParser().parseFromString(html, "text/html").body.textContent ?? "";

afterEach(() => {
  vi.unstubAllEnvs();
});

describe("every body of the corpus", () => {
  test.each(corpus)("$name is safe to frame in every mode", (mail) => {
    for (const dark of [false, true]) {
      for (const showRemote of [false, true]) {
        expectSafe(show(mail, { dark, showRemote }).html);
        expectSafe(prepareBodyHtml(mail.html, { messageId: "m", cleanLinks: false, blockTrackers: false, dark, showRemote, relayed: false }).html);
      }
    }
  });
});

describe("newsletter", () => {
  const mail = corpus[0]!;

  test("tracking pixels go and are named; remote pictures stay blocked", () => {
    const shown = show(mail);
    expect(shown.blocked).toEqual([{ name: "Campaign Monitor" }, { name: "Mailchimp" }, { name: null }]);
    expect(blockedTrackersText(shown.blocked)).toBe("Campaign Monitor, Mailchimp and a hidden image");
    expect(shown.html).not.toMatch(/cmail20|list-manage|spacer\.gif/);
    expect(shown.remoteImages).toBe(true);
    // blocked pictures are never zoom links
    expect(shown.html).not.toContain(imageLinkHost);
    expect(shown.html).not.toContain("srcset");
  });

  test("links lose their tracking parameters and nothing else", () => {
    const links = Array.from(new DOMParser().parseFromString(show(mail).html, "text/html").querySelectorAll("a")).map((a) =>
      a.getAttribute("href"),
    );
    expect(links).toEqual([
      "https://gardeningmonthly.co/",
      "https://gardeningmonthly.co/story-42-1",
      "https://gardeningmonthly.co/story-42-2?id=7#comments",
      "https://gardeningmonthly.co/unsubscribe?e=maya",
      null,
    ]);
  });

  test("its light background makes it a designed body, left unchanged in the dark theme", () => {
    const shown = show(mail, { dark: true });
    expect(shown.designed).toBe(true);
    expect(shown.html).toContain("color:#333");
    expect(shown.html.startsWith("<style>")).toBe(true);
  });

  test("shown pictures outside links become zoom links; the logo in the sender's link does not", () => {
    const shown = show(mail, { showRemote: true });
    const doc = new DOMParser().parseFromString(shown.html, "text/html");
    const zooms = Array.from(doc.querySelectorAll(`a[href^="https://${imageLinkHost}/"]`));
    expect(zooms.map((a) => parseImageLink(a.getAttribute("href")))).toEqual([
      { messageId: "msg/1", index: 0 },
      { messageId: "msg/1", index: 1 },
    ]);
    expect(zooms.map((a) => a.querySelector("img")!.getAttribute("src"))).toEqual([
      "https://gardeningmonthly.co/issues/42/hero.jpg",
      "https://gardeningmonthly.co/issues/42/story-42-2.jpg",
    ]);
  });

  test("through the relay every remaining remote picture loads from the relay", async () => {
    vi.stubEnv("VITE_QUILLPOST_RELAY_ENDPOINT", "https://relay.example.com");
    vi.stubEnv("VITE_QUILLPOST_RELAY_KEY", "0123456789abcdef0123456789abcdef0123456789abcdef");
    vi.resetModules();
    const pipeline = await import("./bodyPipeline");
    const prepared = pipeline.prepareBodyHtml(mail.html, {
      messageId: "m",
      cleanLinks: true,
      blockTrackers: true,
      dark: false,
      showRemote: true,
      relayed: true,
    });
    const doc = new DOMParser().parseFromString(prepared.html, "text/html");
    const sources = Array.from(doc.querySelectorAll("img")).map((img) => img.getAttribute("src")!);
    expect(sources).toHaveLength(3);
    for (const src of sources) expect(src.startsWith("https://relay.example.com/i?k=")).toBe(true);
    expect(doc.querySelectorAll(`a[href^="https://${imageLinkHost}/"]`)).toHaveLength(2);
    expect(prepared.blocked).toHaveLength(3);
  });
});

describe("reply chains", () => {
  test.each([
    ["Gmail reply (English)", "-- Maya", "Climbing on Sunday?"],
    ["Thunderbird reply (German)", "Maya Lindqvist", "anbei wie besprochen"],
    ["Outlook reply (French)", "Merci !", "Bonjour Claire"],
    ["Apple Mail reply (Finnish)", "Terveisin Maya", "sopisiko torstai"],
  ])("%s folds its quoted history", (name, ownEnd, quoted) => {
    const mail = corpus.find((m) => m.name === name)!;
    const shown = show(mail);
    expect(shown.folded).not.toBeNull();
    expect(shown.folded!.text).toBe(mail.text);
    const visible = text(shown.html).trim();
    expect(visible.endsWith(ownEnd)).toBe(true);
    expect(visible).not.toContain(quoted);
    expect(visible).not.toMatch(/wrote:|schrieb|kirjoitti|De :/);
  });

  test("the Gmail reply's inline picture becomes the only zoom link, with the message id encoded", () => {
    const shown = show(corpus[1]!);
    expect(shown.html).toContain(`href="https://${imageLinkHost}/msg%2F1/0"`);
    expect(shown.html).toContain('<img src="cid:ii_chalk@quillpost"');
    expect(shown.remoteImages).toBe(false);
  });

  test.each([
    ["plain reply (Spanish)", "¡Qué maravilla! Me las guardo para el moodboard del proyecto de cerámica. ¿Me dejas usar la segunda?\n\nMaya"],
    ["plain Outlook reply (English)", "Thanks, I'll review it by Friday.\n\nMaya"],
  ])("%s folds its text", (name, kept) => {
    const shown = show(corpus.find((m) => m.name === name)!);
    expect(shown.folded).toEqual({ html: "", text: kept });
    expect(shown.html).toBe("");
  });

  test("unfolded, the quoted history is all there", () => {
    const mail = corpus[1]!;
    const whole = prepareBodyHtml(mail.html, { messageId: "m", cleanLinks: true, blockTrackers: true, dark: false, showRemote: false, relayed: false });
    expect(text(whole.html)).toContain("Climbing on Sunday?");
  });
});

describe("forwards and plain mail", () => {
  test("a forward is shown whole, whatever its subject says", () => {
    const mail = corpus.find((m) => m.name === "forward")!;
    expect(foldQuoted(mail.subject, mail.html, mail.text)).toBeNull();
    expect(foldQuoted("Re: Your receipt", mail.html, mail.text)).toBeNull();
    expect(text(show(mail).html)).toContain("Order: 104729");
  });

  test("a plain notification has nothing to fold and no HTML", () => {
    const shown = show(corpus.find((m) => m.name === "plain notification")!);
    expect(shown.folded).toBeNull();
    expect(shown.html).toBe("");
    expect(shown.blocked).toEqual([]);
  });
});

describe("malformed HTML", () => {
  const mail = corpus.find((m) => m.name === "malformed")!;

  test("loses every active part and keeps its text", () => {
    const shown = show(mail);
    expect(shown.html).not.toMatch(/alert\(|javascript|phish|evil\.example/i);
    expect(text(shown.html)).toContain("unquoted script link");
    expect(text(shown.html)).toContain("colon entity");
  });

  test("folds at its unclosed quotation and repairs entities escaped twice", () => {
    const shown = show(mail);
    expect(shown.folded).not.toBeNull();
    expect(text(shown.html)).not.toContain("Ada wrote");
    const whole = prepareBodyHtml(mail.html, { messageId: "m", cleanLinks: false, blockTrackers: false, dark: false, showRemote: false, relayed: false });
    expect(text(whole.html)).toContain("quoted & escaped twice\u00a0here");
  });

  test("its hidden pixel is blocked, its tracking link cleaned and its dark text lightened in the dark", () => {
    const shown = show(mail, { dark: true });
    expect(shown.blocked).toEqual([{ name: null }]);
    expect(shown.html).toContain('href="https://example.com/"');
    expect(shown.designed).toBe(false);
    expect(shown.html).toContain('style="color:#ffffff"');
  });
});
