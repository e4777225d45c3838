// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { foldQuoted, forwardSubjectPattern } from "./quotes";

const foldHtml = (html: string, subject = "Re: Plans") => foldQuoted(subject, html, "the text")?.html ?? null;
const foldText = (text: string, subject = "Re: Plans") => foldQuoted(subject, "", text)?.text ?? null;

const attributions: [language: string, line: string][] = [
  ["English", "On Mon, 3 Mar 2025 at 10:12, Ada Lovelace <ada@example.com> wrote:"],
  ["Finnish", "Ma 3.3.2025 klo 10.12 Aino Virtanen <aino@example.fi> kirjoitti:"],
  // These three languages put the verb last only when the line names the sender alone.
  ["German", "Max Weber schrieb:"],
  ["Swedish", "Sven Berg <sven@example.se> skrev:"],
  ["French", "Le lun. 3 mars 2025 à 10:12, Claire Dubois <claire@example.fr> a écrit :"],
  ["Spanish", "El lun, 3 mar 2025 a las 10:12, Lucía Gómez (<lucia@example.es>) escribió:"],
  ["Italian", "Il giorno lun 3 mar 2025 alle ore 10:12 Marco Rossi <marco@example.it> ha scritto:"],
  ["Dutch", "Sanne de Vries schreef :"],
  ["Polish", "W dniu pon., 3 mar 2025 o 10:12 Anna Nowak <anna@example.pl> napisał:"],
  ["Portuguese", "Em seg., 3 de mar. de 2025 às 10:12, João Silva <joao@example.pt> escreveu:"],
];

describe("forwardSubjectPattern", () => {
  test.each([
    ["Fwd: plans", true],
    [" fw : plans", true],
    ["VL: suunnitelmat", true],
    ["WG: Pläne", true],
    ["TR: projets", true],
    ["ENC: planos", true],
    ["RV: planes", true],
    ["I: piani", true],
    ["Re: plans", false],
    ["AW: Pläne", false],
    ["Info: plans", false],
    ["Fwdx: plans", false],
  ])("%s → %s", (subject, forward) => {
    expect(forwardSubjectPattern.test(subject)).toBe(forward);
  });
});

describe("folding HTML", () => {
  test.each(attributions)("a %s attribution paragraph folds with its blockquote", (_, line) => {
    expect(foldHtml(`<p>New text</p><p>${line}</p><blockquote><p>Old text</p></blockquote>`)).toBe("<p>New text</p>");
  });

  test("forwarded subjects are never folded; replies are", () => {
    const html = '<p>See below</p><div class="gmail_quote"><p>old</p></div>';
    for (const subject of ["Fwd: Plans", "WG: Pläne", "I: Piani"]) expect(foldQuoted(subject, html, "t")).toBeNull();
    expect(foldQuoted("Re: Plans", html, "own text")).toEqual({ html: "<p>See below</p>", text: "own text" });
  });

  test("an attribution of 400 characters or more stays above the fold", () => {
    const short = "x".repeat(392) + " wrote:";
    const long = "x".repeat(393) + " wrote:";
    expect(short.length).toBe(400 - 1);
    expect(foldHtml(`<p>New</p><p>${short}</p><blockquote>old</blockquote>`)).toBe("<p>New</p>");
    expect(foldHtml(`<p>New</p><p>${long}</p><blockquote>old</blockquote>`)).toBe(`<p>New</p><p>${long}</p>`);
  });

  test("the attribution may be loose text before the quote, across line breaks", () => {
    expect(foldHtml("New text<br><br>On Monday Ada wrote:<br><blockquote type=\"cite\">old</blockquote>")).toBe("New text");
  });

  test("between a quote container and a matching blockquote, the earlier starts the fold", () => {
    const containerFirst =
      '<p>New</p><div class="gmail_quote">older</div><p>Keep?</p><p>Ada wrote:</p><blockquote>oldest</blockquote>';
    expect(foldHtml(containerFirst)).toBe("<p>New</p>");
    const blockquoteFirst =
      '<p>New</p><p>Ada wrote:</p><blockquote>old</blockquote><p>Inline answer</p><div class="moz-cite-prefix">x</div>';
    expect(foldHtml(blockquoteFirst)).toBe("<p>New</p>");
  });

  test("an attribution that ends with the sender's name is not recognised; a container still folds", () => {
    const line = "Am Mo., 3. März 2025 um 10:12 Uhr schrieb Max Weber <max@example.de>:";
    expect(foldHtml(`<p>Neu</p><p>${line}</p><blockquote>alt</blockquote>`)).toBeNull();
    expect(foldHtml(`<p>Neu</p><div class="gmail_quote"><div class="gmail_attr">${line}</div><blockquote>alt</blockquote></div>`)).toBe("<p>Neu</p>");
  });

  test("a blockquote without an attribution before it is no start", () => {
    expect(foldHtml("<p>Quote of the day:</p><blockquote>Be kind.</blockquote>")).toBeNull();
  });

  test.each([
    ["a yahoo container", '<div class="yahoo_quoted">old</div>'],
    ["an Apple cite", '<blockquote type="cite">old</blockquote>'],
    ["Outlook's append marker", '<div id="appendonsend"></div><hr><div id="divRplyFwdMsg"><b>From:</b> Ada</div><div>old</div>'],
    ["Outlook's top border", '<div style="border:none;border-top:solid #e1e1e1 1.0pt;padding:3pt 0 0 0"><p><b>From:</b> Ada</p></div><p>old</p>'],
    ["Outlook's older top border", '<div style="BORDER-TOP: solid #B5C4DF 1pt"><b>From:</b> Ada</div><p>old</p>'],
  ])("%s starts the fold", (_, quote) => {
    expect(foldHtml(`<p>Reply</p>${quote}`)).toBe("<p>Reply</p>");
  });

  test.each([
    ["English", "-----Original Message-----"],
    ["Finnish", "-----Alkuperäinen viesti-----"],
    ["German", "-----Ursprüngliche Nachricht-----"],
    ["French", "-------- Message d'origine --------"],
    ["Spanish", "--- Mensaje original ---"],
  ])("a %s separator line folds from its paragraph", (_, separator) => {
    expect(foldHtml(`<p>Reply</p><p>${separator}<br>From: Ada</p><p>old</p>`)).toBe("<p>Reply</p>");
  });

  test("a separator inside a div that holds other divs: its innermost div starts the fold", () => {
    const html = "<div><div>Reply</div><div>-----Original Message-----<br>From: Ada</div><div>old</div></div>";
    expect(foldHtml(html)).toBe("<div><div>Reply</div></div>");
  });

  test("a separator block of 2000 characters or more is no start", () => {
    const text = "-----Original Message----- " + "y".repeat(1972);
    expect(text.length).toBe(1999);
    expect(foldHtml(`<p>Reply</p><div>${text}</div>`)).toBe("<p>Reply</p>");
    expect(foldHtml(`<p>Reply</p><div>${text}y</div>`)).toBeNull();
  });

  test("a reply made only of a quotation is shown whole", () => {
    expect(foldHtml('<div class="gmail_quote">old</div>')).toBeNull();
    expect(foldHtml('<p> </p><br><div><br></div><p>Ada wrote:</p><blockquote type="cite">old</blockquote>')).toBeNull();
  });

  test("a picture above the quote is content of its own", () => {
    expect(foldHtml('<p><img src="cid:a"></p><div class="gmail_quote">old</div>')).toBe('<p><img src="cid:a"></p>');
  });

  test.each([
    ["forwarded message", "<p>FYI</p><div class=\"gmail_quote\">---------- Forwarded message ---------<br>From: Ada</div>"],
    ["begin forwarded in capitals", "<p>FYI</p><blockquote type=\"cite\">BEGIN FORWARDED MESSAGE:<br>From: Ada</blockquote>"],
    ["a Finnish forward", "<p>FYI</p><div class=\"gmail_quote\">---------- Välitetty viesti ---------</div>"],
    ["a German forward", "<p>FYI</p><div class=\"gmail_quote\">-------- Weitergeleitete Nachricht --------</div>"],
    ["a French forward", "<p>FYI</p><div class=\"gmail_quote\">-------- Message transféré --------</div>"],
  ])("a quoted part that begins with a %s is not folded", (_, html) => {
    expect(foldHtml(html)).toBeNull();
  });

  test("a forward mentioned after the first 300 characters of the quote does not stop the fold", () => {
    const html = `<p>Reply</p><div class="gmail_quote">${"z".repeat(300)} forwarded message</div>`;
    expect(foldHtml(html)).toBe("<p>Reply</p>");
  });

  test("trailing line breaks and empty paragraphs above the cut are removed", () => {
    const html =
      '<div dir="ltr"><p>Thanks!</p><p><br></p><br><div> <br> </div><p></p><div class="gmail_quote"><p>old</p></div></div>';
    expect(foldHtml(html)).toBe('<div dir="ltr"><p>Thanks!</p></div>');
  });

  test("a leading style element stays in the folded body", () => {
    expect(foldHtml('<style>p{margin:0}</style><p>Hi</p><div class="gmail_quote">old</div>')).toBe(
      "<style>p{margin:0}</style><p>Hi</p>",
    );
  });
});

describe("folding plain text", () => {
  test.each(attributions)("a %s attribution folds when a quoted line follows", (_, line) => {
    expect(foldText(`New text\n\n${line}\n> Old text\n> more`)).toBe("New text");
  });

  test("quoted lines to the end fold from the first of them", () => {
    expect(foldText("Thanks\n\n>\n> old\n\n>> older\n")).toBe("Thanks");
  });

  test("a single quoted line in the middle of new text does not fold", () => {
    expect(foldText("You asked:\n> when?\nTomorrow.")).toBeNull();
  });

  test("the attribution folds only when a quoted line follows within three lines", () => {
    expect(foldText("Hi\nOn Monday Ada wrote:\n\n\n> old")).toBe("Hi");
    expect(foldText("Hi\nOn Monday Ada wrote:\n\n\n\n> old")).toBe("Hi\nOn Monday Ada wrote:");
    expect(foldText("Hi\nOn Monday Ada wrote:\nnothing quoted")).toBeNull();
  });

  test("a separator line folds", () => {
    expect(foldText("Reply\r\n\r\n-----Original Message-----\r\nFrom: Ada\r\nold")).toBe("Reply");
  });

  test.each([
    ["forwarded message", "FYI\n\n> ---------- Forwarded message ---------\n> From: Ada"],
    ["begin forwarded", "FYI\nAda wrote:\n> Begin forwarded message:\n> hi"],
    ["forwarded in the third line", "FYI\n> one\n> two\n> FORWARDED MESSAGE"],
  ])("a quote whose first three lines hold %s is not folded", (_, text) => {
    expect(foldText(text)).toBeNull();
  });

  test("a message that is only a quotation is shown whole", () => {
    expect(foldText("> a\n> b")).toBeNull();
    expect(foldText("\n  \nOn Monday Ada wrote:\n> a")).toBeNull();
  });

  test("the folded text keeps its own text and the html stays empty", () => {
    expect(foldQuoted("Re: x", "  ", "Yes.\n\n> Can you?")).toEqual({ html: "", text: "Yes." });
  });
});
