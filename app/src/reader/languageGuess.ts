// The guess that decides automatic translation: which language a mail is in,
// from its script or from the common words of each language, and whether
// that is one the user does not read.

// Common words of each language, compared with whole lower-cased words.
export const languageWords: Readonly<Record<string, readonly string[]>> = Object.fromEntries(
  (
    [
      ["English", "the and to of is you that it for in on with this are be have we your will please not at can from our thanks regards would"],
      ["Finnish", "ja on ei se että olen kiitos tämä mutta kanssa voi ole myös tai jos niin kun mitä sinä minä hei terveisin oli ovat nyt vielä siitä meidän teidän voisitko"],
      ["Swedish", "och att det är som för på med inte jag vi har en ett av till om men kan du hej tack vänliga hälsningar eller från också mycket"],
      ["Danish", "og at det er som for på med ikke jeg vi har en et af til om men kan du hej tak venlig hilsen eller fra også meget"],
      ["Norwegian", "og at det er som for på med ikke jeg vi har en et av til om men kan du hei takk vennlig hilsen eller fra også mye"],
      ["German", "und der die das ist nicht ich sie wir mit für auf ein eine zu von dem den es bitte danke grüße haben wird auch sind können ihr"],
      ["French", "le la les et est de des une un je vous nous pour pas que qui dans avec sur merci bonjour cordialement ce il ne sont votre"],
      ["Spanish", "el la los las y es de que en un una por para con no se gracias hola saludos su al lo como más pero está usted"],
      ["Italian", "il la e di che è un una per non con sono del della grazie ciao saluti ho mi ti si anche come questo alla"],
      ["Portuguese", "o a os as e de que em um uma para com não se obrigado obrigada olá cumprimentos por mais mas você está do da"],
      ["Dutch", "de het een en is van ik je niet dat op te met voor zijn we wij bedankt groeten hallo maar ook heb er deze"],
      ["Estonian", "ja on ei see et kas aga ma sa me te tänan aitäh tere palun mis oli siis kui ka või seda olen"],
      ["Polish", "i w nie się na jest że to z do jak ale dziękuję dzień dobry pozdrawiam czy mam jestem tak już od po"],
    ] as const
  ).map(([language, words]) => [language, words.split(" ")]),
);

// Word → the languages whose list holds it, in the lists' order.
const languagesOfWord = new Map<string, string[]>();
for (const [language, words] of Object.entries(languageWords)) {
  for (const word of words) languagesOfWord.set(word, [...(languagesOfWord.get(word) ?? []), language]);
}

const examinedLength = 4000;
// A script that holds more than this share of the letters names the language alone.
const scriptShare = 0.3;
const minimumScore = 4;

const webAddress = /https?:\S+/gi;
const mailAddress = /\S+@\S+/g;
const count = (text: string, pattern: RegExp) => text.match(pattern)?.length ?? 0;

// Language → score, in the order the languages first scored.
export function languageScores(text: string): Map<string, number> {
  const t = text.slice(0, examinedLength).replace(webAddress, " ").replace(mailAddress, " ");
  const letters = Math.max(1, count(t, /\p{L}/gu));
  const kana = count(t, /[\u3040-\u30FF]/gu);
  const share = (n: number) => n / letters > scriptShare;
  if (share(kana + count(t, /\p{Script=Han}/gu))) return new Map([[kana > 0 ? "Japanese" : "Chinese", 100]]);
  if (share(count(t, /\p{Script=Hangul}/gu))) return new Map([["Korean", 100]]);
  if (share(count(t, /\p{Script=Arabic}/gu))) return new Map([["Arabic", 100]]);
  if (share(count(t, /\p{Script=Cyrillic}/gu))) return new Map([[/[іїєґ]/iu.test(t) ? "Ukrainian" : "Russian", 100]]);

  const scores = new Map<string, number>();
  for (const word of t.toLowerCase().match(/\p{L}+/gu) ?? []) {
    for (const language of languagesOfWord.get(word) ?? []) scores.set(language, (scores.get(language) ?? 0) + 1);
  }
  return scores;
}

// The language of `text` when it is clearly one outside `read`, else null.
export function foreignLanguage(text: string, read: readonly string[]): string | null {
  let readBest = 0;
  let foreign: { language: string; score: number } | null = null;
  for (const [language, score] of languageScores(text)) {
    if (read.includes(language)) readBest = Math.max(readBest, score);
    else if (!foreign || score > foreign.score) foreign = { language, score };
  }
  return foreign && foreign.score >= Math.max(2 * readBest, minimumScore) ? foreign.language : null;
}
