// Short forms of people's names for list rows.

export function firstNameOf(name: string): string {
  const trimmed = name.trim();
  if (!/\s/.test(trimmed) && trimmed.includes("@")) return trimmed.slice(0, trimmed.indexOf("@"));
  return trimmed.split(/\s+/)[0] ?? "";
}

// "Ann, Bob" or "Ann, Bob +3": first names, blanks skipped, repeats dropped
// regardless of case.
export function participantsText(names: readonly string[]): string {
  const seen = new Set<string>();
  const firsts: string[] = [];
  for (const name of names) {
    const first = firstNameOf(name);
    if (!first || seen.has(first.toLowerCase())) continue;
    seen.add(first.toLowerCase());
    firsts.push(first);
  }
  if (firsts.length <= 2) return firsts.join(", ");
  return `${firsts.slice(0, 2).join(", ")} +${firsts.length - 2}`;
}
