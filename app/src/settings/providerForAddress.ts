// Which way in an address takes, and whether it is a whole address at all.

export type AddressProvider = "icloud" | "google" | "microsoft" | "ask";

// Apple's and Google's consumer mail domains.
const appleDomains = new Set(["icloud.com", "me.com", "mac.com"]);
const googleDomains = new Set(["gmail.com", "googlemail.com"]);
// Microsoft's consumer domains, country variants included (outlook.co.uk, live.com.au).
const microsoftDomain = /^(outlook|hotmail|live|msn)\.[a-z]{2,3}(\.[a-z]{2})?$/;

export function providerForAddress(address: string): AddressProvider {
  const domain = address.slice(address.lastIndexOf("@") + 1).toLowerCase();
  if (appleDomains.has(domain)) return "icloud";
  if (googleDomains.has(domain)) return "google";
  if (microsoftDomain.test(domain)) return "microsoft";
  return "ask";
}

// Something, "@", something, ".", something: no "@" or white space in the parts.
export function isFullAddress(address: string): boolean {
  return /^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(address.trim());
}

export const exampleAddress = "you@example.com";
