// Mail address texts: lists of comma-separated entries, each a bare address
// or a display name followed by the address in angle brackets.

export interface AddressEntry {
  name: string;
  email: string;
}

// Loose: something, "@", something, a dot, something.
export const emailAddressPattern = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;

export const noReplyPattern =
  /^(?:no-?reply|do-?not-?reply|notifications?|notify|mailer(?:-daemon)?|bounces?|postmaster)[@+.-]/i;

function splitAddressList(text: string | null | undefined): string[] {
  const entries: string[] = [];
  if (!text) return entries;
  let current = "";
  let quoted = false;
  let bracketed = false;
  const end = () => {
    const entry = current.trim();
    if (entry) entries.push(entry);
    current = "";
  };
  for (const ch of text) {
    if (ch === '"') quoted = !quoted;
    else if (ch === "<") bracketed = true;
    else if (ch === ">") bracketed = false;
    if (ch === "," && !quoted && !bracketed) end();
    else current += ch;
  }
  end();
  return entries;
}

const namedEntry = /^\s*(.+?)\s+<([^>]+)>\s*$/s;

// An unquoted "Family, Given <address>" was split at its comma: join it again.
function joinSplitNames(entries: string[]): string[] {
  const result: string[] = [];
  let pending: string[] = [];
  for (const entry of entries) {
    if (!/[@<:]/.test(entry)) {
      pending.push(entry);
      continue;
    }
    const m = pending.length ? namedEntry.exec(entry) : null;
    if (m) {
      const name = [...pending, m[1]!]
        .map((piece) => piece.replace(/"/g, "").trim())
        .filter(Boolean)
        .join(", ");
      result.push(`"${name}" <${m[2]!.trim()}>`);
    } else {
      result.push(...pending, entry);
    }
    pending = [];
  }
  result.push(...pending);
  return result;
}

export function parseAddressList(text: string | null | undefined): string[] {
  return joinSplitNames(splitAddressList(text));
}

export function splitNameAndAddress(entry: string): AddressEntry {
  const m = /^\s*(.*)<([^<>]*)>\s*$/s.exec(entry);
  if (!m) return { name: "", email: entry.trim() };
  const name = m[1]!.trim().replace(/^"/, "").replace(/"$/, "").trim();
  return { name, email: m[2]!.trim() };
}

export function parseAddresses(text: string | null | undefined): AddressEntry[] {
  return parseAddressList(text)
    .map(splitNameAndAddress)
    .filter((entry) => entry.email !== "");
}

export function bareAddress(text: string): string {
  const m = /<([^>]*)>/.exec(text);
  return (m ? m[1]! : text).trim().toLowerCase();
}

export function mailtoAddress(url: string): string | null {
  if (!/^mailto:/i.test(url)) return null;
  const raw = url.slice(7).split("?", 1)[0]!;
  try {
    return decodeURIComponent(raw) || null;
  } catch {
    return raw || null;
  }
}
