// A due reminder as a card, and as the JSON the reminder window's address carries.

export interface ReminderCard {
  key: string;
  title: string;
  start: number;
  end: number;
  url?: string | null;
  colour: string;
  place: string;
}

// The card in the `reminder` parameter of an address's query, or null when it
// is absent, not JSON, or lacks its key, title, start or end. Never fails.
export function reminderCardFromUrl(query: string): ReminderCard | null {
  let value: unknown;
  try {
    const text = new URLSearchParams(query).get("reminder");
    if (text === null) return null;
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.key !== "string" || typeof v.title !== "string") return null;
  if (typeof v.start !== "number" || typeof v.end !== "number") return null;
  return {
    key: v.key,
    title: v.title,
    start: v.start,
    end: v.end,
    url: typeof v.url === "string" ? v.url : null,
    colour: typeof v.colour === "string" ? v.colour : "var(--color-accent)",
    place: typeof v.place === "string" ? v.place : "",
  };
}
