// What the command palette lists for a query, and how its active row moves.

export interface PaletteCommand {
  // Unique within the list.
  id: string;
  // The heading the row is shown under; the filter searches it too.
  section: string;
  label: string;
  // Extra words the filter searches, never shown.
  keywords?: string;
  // A key text shown at the right of the row.
  hint?: string;
  run: () => void;
}

export const searchRowId = "__search";

// The commands whose label, keywords or section contain the query, in the
// order given, then the row that hands the query to mail search.
export function paletteRows(
  commands: readonly PaletteCommand[],
  queryText: string,
  onSearch?: (query: string) => void,
): PaletteCommand[] {
  const trimmed = queryText.trim();
  const query = trimmed.toLowerCase();
  const rows = query
    ? commands.filter((c) => `${c.label} ${c.keywords ?? ""} ${c.section}`.toLowerCase().includes(query))
    : [...commands];
  if (onSearch && trimmed) {
    rows.push({
      id: searchRowId,
      section: "Search",
      label: `Search mail for \u201c${trimmed}\u201d`,
      run: () => onSearch(trimmed),
    });
  }
  return rows;
}

// The active row as shown: never past the last row.
export function shownActive(active: number, rowCount: number): number {
  return rowCount === 0 ? 0 : Math.min(active, rowCount - 1);
}

// One row down (+1) or up (-1), wrapping at both ends.
export function stepActive(active: number, delta: 1 | -1, rowCount: number): number {
  if (rowCount === 0) return 0;
  return (shownActive(active, rowCount) + delta + rowCount) % rowCount;
}

// Whether the row starts a run of its section and so shows the heading.
export function startsSection(rows: readonly PaletteCommand[], index: number): boolean {
  return index === 0 || rows[index - 1]!.section !== rows[index]!.section;
}
