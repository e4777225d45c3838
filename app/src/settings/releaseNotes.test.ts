// @vitest-environment node
import { expect, test } from "vitest";
import {
  compareVersions,
  formatReleaseDate,
  parseReleaseNotes,
  releaseNotes,
  releaseNotesSince,
  releaseNotesUpTo,
  type ReleaseNote,
} from "./releaseNotes";
import packageJson from "../../package.json";

const fixture = [
  "# Release notes",
  "<!-- a note for editors",
  "## 9.9.9 (2030-01-01) inside the comment",
  "-->",
  "Before any version: ignored.",
  "## 1.2.0 (2025-05-06)",
  "Opening line.",
  "- **Bold title.** Some text <!-- icon=bell show=settings/general icon=clock -->",
  "- **Ends in a colon:** more",
  "  continued here <!-- show=view/inbox -->",
  "* A plain bullet",
  "### A sub-heading is ignored",
  "Closing line.",
  "##1.1.9 is no version heading, and starts with #",
  "## 1.1.0",
  "- **No closing bold",
  "  ",
  "-no space, so an intro line",
  "## 1.0.0 (2025-13-40)  ",
].join("\r\n");

test("the release-notes format, comments, headings, items and annotations", () => {
  const notes = parseReleaseNotes(fixture);
  expect(notes).toEqual<ReleaseNote[]>([
    {
      version: "1.2.0",
      date: "2025-05-06",
      intro: ["Opening line.", "Closing line."],
      items: [
        { title: "Bold title", text: "Some text", icon: "clock", show: "settings/general" },
        { title: "Ends in a colon", text: "more continued here", show: "view/inbox" },
        { title: "", text: "A plain bullet" },
      ],
    },
    { version: "1.1.0", date: "", intro: ["-no space, so an intro line"], items: [{ title: "", text: "**No closing bold" }] },
    { version: "1.0.0", date: "2025-13-40", intro: [], items: [] },
  ]);
});

test.each([
  ["2.10.0", "2.9.3", 1],
  ["1.0.0", "1.0.0", 0],
  ["1.0.0-beta.2", "1.0.0", 0],
  ["0.4.9", "0.5.0", -1],
  ["nonsense", "0.0.0", 0],
  ["v1.0.0", "0.0.1", -1],
])("compareVersions(%s, %s) is %i", (a, b, result) => {
  expect(compareVersions(a, b)).toBe(result);
});

const shipped: ReleaseNote[] = ["0.6.0", "0.5.0", "0.4.0", "0.3.0"].map((version) => ({
  version,
  date: "",
  intro: [],
  items: [],
}));
const versions = (notes: ReleaseNote[]) => notes.map((n) => n.version);

test.each([
  ["an update from 0.3.0", "0.5.0", "0.3.0", ["0.5.0", "0.4.0"]],
  ["nothing seen yet: the running version's own", "0.5.0", null, ["0.5.0"]],
  ["nothing seen, running without an entry", "0.5.5", null, []],
  ["a downgrade", "0.4.0", "0.5.0", []],
  ["running without an entry, nothing newer than seen", "0.4.5", "0.4.0", []],
  ["running without an entry, after an update", "0.5.5", "0.3.0", ["0.5.0", "0.4.0"]],
])("releaseNotesSince: %s", (_, running, seen, expected) => {
  expect(versions(releaseNotesSince(shipped, running, seen))).toEqual(expected);
});

test("releaseNotesUpTo lists every entry not newer than the version, newest first", () => {
  expect(versions(releaseNotesUpTo("0.5.0", [...shipped].reverse()))).toEqual(["0.5.0", "0.4.0", "0.3.0"]);
  expect(versions(releaseNotesUpTo(null, shipped))).toEqual(["0.6.0", "0.5.0", "0.4.0", "0.3.0"]);
});

test("release dates: the year only when asked, a bad date as written", () => {
  expect(formatReleaseDate("2025-03-04", true)).toMatch(/2025/);
  expect(formatReleaseDate("2025-03-04", false)).not.toMatch(/2025/);
  expect(formatReleaseDate("2025-02-30", true)).toBe("2025-02-30");
  expect(formatReleaseDate("soon", false)).toBe("soon");
});

test("the shipped notes start with this build's version and end with the first one", () => {
  expect(releaseNotes[0].version).toBe(packageJson.version);
  expect(releaseNotes.at(-1)?.version).toBe("0.1.0");
  expect(versions([...releaseNotes])).toEqual(versions(releaseNotesUpTo(null)));
  for (const note of releaseNotes) expect(note.date).toMatch(/^\d{4}-\d{2}-\d{2}$/);
});
