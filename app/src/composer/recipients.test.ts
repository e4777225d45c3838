// @vitest-environment node
import { describe, expect, test } from "vitest";
import { committedChip, hasRecipients, movedChip, recipientsText, type RecipientFields } from "./recipients";

const field = (chips: string[], draft = "") => ({ chips, draft });

describe("recipient fields", () => {
  test.each([
    [field([]), "", false],
    [field([], "   "), "", false],
    [field([], " ann@example.com "), "ann@example.com", true],
    [field(["Ann <ann@example.com>", " "], "bo"), "Ann <ann@example.com>, bo", true],
    // A pasted list stays one chip and goes out as it was pasted.
    [field(["a@x.com, b@y.com"]), "a@x.com, b@y.com", true],
  ])("%j gives %j", (f, text, has) => {
    expect(recipientsText(f)).toBe(text);
    expect(hasRecipients(f)).toBe(has);
  });

  const suggestions = [
    { email: "anna@example.com", name: "Anna Berg" },
    { email: "anders@example.com", name: "" },
  ];
  test.each([
    // Part of a name: the highlighted suggestion.
    ["an", 1, true, "anders@example.com"],
    ["an", 7, true, "anders@example.com"],
    ["an", 0, true, "Anna Berg <anna@example.com>"],
    // A complete address is taken as typed even while suggestions show.
    ["andy@example.org", 0, true, "andy@example.org"],
    // Suggestions of another field do not count.
    ["an", 0, false, "an"],
    ["  ", 0, false, null],
  ])("committing %j (highlight %i, shown here %s) adds %j", (draft, highlighted, here, chip) => {
    expect(committedChip(draft, suggestions, highlighted, here)).toBe(chip);
  });

  test("moving a chip appends it to the target, or drops it when the address is there already", () => {
    const fields: RecipientFields = {
      to: field(["Ann <ANN@example.com>", "bo@example.com"]),
      cc: field(["ann@example.com"]),
      bcc: field([]),
    };
    const toBcc = movedChip(fields, "to", 1, "bcc")!;
    expect(toBcc.to.chips).toEqual(["Ann <ANN@example.com>"]);
    expect(toBcc.bcc.chips).toEqual(["bo@example.com"]);
    const duplicate = movedChip(fields, "to", 0, "cc")!;
    expect(duplicate.to.chips).toEqual(["bo@example.com"]);
    expect(duplicate.cc.chips).toEqual(["ann@example.com"]);
    expect(movedChip(fields, "to", 0, "to")).toBeNull();
    expect(movedChip(fields, "cc", 3, "to")).toBeNull();
  });
});
