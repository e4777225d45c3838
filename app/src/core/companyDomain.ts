// Whether an address belongs to a company: its domain, unless that is a
// public mail service. The rail and the reader's sender menu both ask.
export const publicMailDomains: ReadonlySet<string> = new Set([
  "gmail.com",
  "googlemail.com",
  "icloud.com",
  "me.com",
  "mac.com",
  "outlook.com",
  "hotmail.com",
  "live.com",
  "yahoo.com",
  "proton.me",
  "protonmail.com",
  "gmx.com",
  "aol.com",
]);

// The part after the first at sign and before any second one, in lower case;
// null when that is empty or a public mail domain.
export function companyDomain(address: string): string | null {
  const parts = address.split("@");
  if (parts.length < 2) return null;
  const domain = parts[1]!.trim().toLowerCase();
  return domain !== "" && !publicMailDomains.has(domain) ? domain : null;
}
