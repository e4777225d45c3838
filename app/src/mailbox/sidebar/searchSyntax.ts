// Whether a new view's description is a search (a smart folder) or words
// that describe a category.
const operators = [
  "from", "to", "subject", "is", "category", "cat", "tag", "label", "account", "after", "since",
  "before", "until", "on", "date", "has", "filename", "attachment", "type", "ext", "filetype",
];

const operatorPattern = new RegExp(`(?:^|\\s)-?(?:${operators.join("|")}):\\S`, "i");

export function looksLikeSearchSyntax(text: string): boolean {
  return operatorPattern.test(text);
}
