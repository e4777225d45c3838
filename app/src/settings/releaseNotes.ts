// The release notes: one text in a small Markdown-like format, parsed into
// one entry per version, and the versions to mark as new after an update.
import releaseNotesText from "./releaseNotes.md?raw";

export interface ReleaseNoteItem {
  // Empty for a plain bullet.
  title: string;
  text: string;
  icon?: string;
  // An area and a place joined by "/", such as "settings/notifications".
  show?: string;
}

export interface ReleaseNote {
  version: string;
  // "YYYY-MM-DD", or empty when the heading has none.
  date: string;
  intro: string[];
  items: ReleaseNoteItem[];
}

const versionHeading = /^##\s+(\d+\.\d+\.\d+)(?:\s+\((\d{4}-\d{2}-\d{2})\))?\s*$/;
const itemStart = /^[-*]\s+(.*)$/;

// Editors' comments that start a line, with every line they span.
function withoutComments(lines: readonly string[]): string[] {
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (!line.startsWith("<!--")) {
      out.push(line);
      continue;
    }
    let end = line.indexOf("-->", 4);
    let last = line;
    while (end < 0 && i + 1 < lines.length) {
      last = lines[++i];
      end = last.indexOf("-->");
    }
    const rest = end < 0 ? "" : last.slice(end + 3);
    if (rest.trim()) out.push(rest);
  }
  return out;
}

// Step 6: the annotation comment at the very end of an item, taken off.
export function parseReleaseAnnotations(text: string): { rest: string; icon?: string; show?: string } {
  const trimmed = text.trimEnd();
  const open = trimmed.lastIndexOf("<!--");
  if (open < 0 || !trimmed.endsWith("-->") || trimmed.length - 3 < open + 4) return { rest: text };
  const out: { rest: string; icon?: string; show?: string } = { rest: trimmed.slice(0, open) };
  for (const word of trimmed.slice(open + 4, trimmed.length - 3).split(/\s+/)) {
    if (word.startsWith("icon=") && word.length > 5) out.icon = word.slice(5);
    else if (word.startsWith("show=") && word.length > 5) out.show = word.slice(5);
  }
  return out;
}

// Step 7: a leading bold part is the title, without one trailing "." or ":".
export function parseReleaseItemTitle(text: string): { title: string; text: string } {
  const rest = text.trim();
  if (rest.startsWith("**")) {
    const close = rest.indexOf("**", 2);
    if (close >= 0) {
      const title = rest.slice(2, close).replace(/[.:]\s*$/, "").trim();
      return { title, text: rest.slice(close + 2).trim() };
    }
  }
  return { title: "", text: rest };
}

function finishItem(joined: string): ReleaseNoteItem {
  const { rest, icon, show } = parseReleaseAnnotations(joined);
  const item: ReleaseNoteItem = parseReleaseItemTitle(rest);
  if (icon !== undefined) item.icon = icon;
  if (show !== undefined) item.show = show;
  return item;
}

export function parseReleaseNotes(text: string): ReleaseNote[] {
  const notes: ReleaseNote[] = [];
  let note: ReleaseNote | null = null;
  let item: string | null = null;
  const endItem = () => {
    if (note && item !== null) note.items.push(finishItem(item));
    item = null;
  };
  for (const line of withoutComments(text.split(/\r?\n/))) {
    const heading = versionHeading.exec(line);
    if (heading) {
      endItem();
      note = { version: heading[1], date: heading[2] ?? "", intro: [], items: [] };
      notes.push(note);
      continue;
    }
    if (!note || line.startsWith("#")) continue;
    const start = itemStart.exec(line);
    if (start) {
      endItem();
      item = start[1].trim();
    } else if (item !== null && /^\s/.test(line) && line.trim()) {
      item += ` ${line.trim()}`;
    } else {
      endItem();
      if (line.trim()) note.intro.push(line.trim());
    }
  }
  endItem();
  return notes;
}

export const releaseNotes: readonly ReleaseNote[] = parseReleaseNotes(releaseNotesText);

function versionParts(version: string): [number, number, number] {
  const m = /^(\d+)\.(\d+)\.(\d+)/.exec(version);
  return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : [0, 0, 0];
}

export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const pa = versionParts(a);
  const pb = versionParts(b);
  for (let i = 0; i < 3; i++) {
    if (pa[i] !== pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  return 0;
}

const newestFirst = (notes: ReleaseNote[]) => notes.sort((a, b) => compareVersions(b.version, a.version));

// The entries to mark as new: after an update, the versions since the seen
// one up to the running one; with nothing seen, the running version's own.
export function releaseNotesSince(notes: readonly ReleaseNote[], running: string, seen: string | null): ReleaseNote[] {
  if (seen === null) return newestFirst(notes.filter((n) => compareVersions(n.version, running) === 0));
  return newestFirst(
    notes.filter((n) => compareVersions(n.version, seen) > 0 && compareVersions(n.version, running) <= 0),
  );
}

// Every entry not newer than the version (all without one), newest first.
export function releaseNotesUpTo(version: string | null, notes: readonly ReleaseNote[] = releaseNotes): ReleaseNote[] {
  return newestFirst(notes.filter((n) => version === null || compareVersions(n.version, version) <= 0));
}

// The day (at noon, so no time zone moves it) in the page's locale, "3 Mar"
// or "3 Mar 2025"; a text that is no valid date stays as it is.
export function formatReleaseDate(date: string, withYear: boolean): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return date;
  const day = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12);
  if (day.getFullYear() !== Number(m[1]) || day.getMonth() !== Number(m[2]) - 1 || day.getDate() !== Number(m[3])) {
    return date;
  }
  return day.toLocaleDateString(undefined, { day: "numeric", month: "short", ...(withYear ? { year: "numeric" } : {}) });
}
