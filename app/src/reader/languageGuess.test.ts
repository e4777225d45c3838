import { describe, expect, test } from "vitest";
import { foreignLanguage, languageScores, languageWords } from "./languageGuess";

const repeat = (words: string, times: number) => Array.from({ length: times }, () => words).join(" ");
// 30 German list words and 5 English ones.
const german30 = repeat("und der die das ist nicht ich sie wir mit", 3);
const english5 = "the and to of is";

describe("foreignLanguage", () => {
  test.each([
    ["an English mail with English read", "Thanks for the files, we will have the prints ready on Friday and you can pick them up from our studio.", ["English"], null],
    ["30 German words and 5 English ones", `${german30} ${english5}`, ["English"], "German"],
    ["German as the target is read", `${german30} ${english5}`, ["German", "English"], null],
    ["only 3 words of a foreign language", "und der die Angebot Wegeleitsystem", ["English"], null],
    ["exactly 4 foreign words and nothing read", "und der die das Wegeleitsystem", ["English"], "German"],
    ["foreign words short of twice the read ones", `${repeat("und der die das ist", 1)} the and to`, ["English"], null],
    ["Cyrillic with ї", "Привіт, як справи? Ці їжаки дуже милі, дякую за листа.", ["English"], "Ukrainian"],
    ["Cyrillic with a capital Є", "Єдине прохання: надішліть файли сьогодні.", ["English"], "Ukrainian"],
    ["Cyrillic without і, ї, є, ґ", "Привет, как дела? Спасибо за письмо, до встречи в пятницу.", ["English"], "Russian"],
    ["Russian when it is read", "Привет, как дела? Спасибо за письмо.", ["Russian"], null],
    ["Japanese kana with kanji", "今日はとても暑いですね。明日の会議は十時からです。", ["English"], "Japanese"],
    ["Han characters only", "我们明天上午十点在办公室见面", ["English"], "Chinese"],
    ["Hangul", "안녕하세요 감사합니다 내일 봐요", ["English"], "Korean"],
    ["Arabic", "مرحبا، شكرا على رسالتك", ["English"], "Arabic"],
    ["a few kanji in English text", `${repeat("the and to of is you that it", 2)} 東京`, ["English"], null],
    ["no letters at all", "12:30 — 14:00 !!!", ["English"], null],
  ])("%s", (_case, text, read, expected) => {
    expect(foreignLanguage(text, read)).toBe(expected);
  });

  test("links and addresses are not counted as words", () => {
    const links = repeat("https://example.de/und/der/die/das?ist=nicht http://die.das.de/wir", 4);
    const addresses = repeat("und.der@die.de das-ist@nicht.de wir@mit.de", 4);
    expect(languageScores(`${links} ${addresses} hello`).size).toBe(0);
    expect(foreignLanguage(`${links} ${addresses}`, ["English"])).toBeNull();
    // The same words as plain text do count.
    expect(foreignLanguage("und der die das ist nicht wir mit", ["English"])).toBe("German");
  });

  test("only the first 4000 characters are read", () => {
    const padding = "x".repeat(4000);
    expect(foreignLanguage(`${padding} ${german30}`, ["English"])).toBeNull();
    expect(foreignLanguage(`${german30} ${padding}`, ["English"])).toBe("German");
  });

  test("a tie between foreign languages goes to the one that scored first", () => {
    // Words shared by Danish and Norwegian only: Danish comes first in the lists.
    expect(foreignLanguage("og ikke jeg og ikke jeg", ["English"])).toBe("Danish");
    expect([...languageScores("hei og ikke")].map(([language]) => language)).toEqual(["Finnish", "Norwegian", "Danish"]);
  });

  test("a word counts for every language whose list holds it", () => {
    expect(languageScores("de")).toEqual(
      new Map(Object.keys(languageWords).filter((l) => languageWords[l]!.includes("de")).map((l) => [l, 1])),
    );
  });
});
