// The engine's search methods the dialog uses besides `search` itself.
import { sidecar } from "../core/sidecar";
import { normalizeThread } from "../mailbox/api";

export interface SearchTurn {
  role: "user" | "search";
  text: string;
}
export interface SearchAnswer {
  query: string;
  summary: string;
}

export const suggestAddresses = (field: "from" | "to", prefix: string) =>
  sidecar.call<string[]>("search.suggest", { field, prefix });
export const askForSearch = (turns: SearchTurn[]) => sidecar.call<SearchAnswer>("search.ask", { turns });

export interface ServerSearchResult {
  threads: import("../mailbox/api").ThreadSummary[];
  failed: string[];
  capped: boolean;
  localOnly: boolean;
}
export const searchServer = (q: string) =>
  sidecar.call<ServerSearchResult>("search.server", { q }).then((r) => ({
    ...r,
    threads: r.threads.map(normalizeThread),
  }));

// One page of `search`: the newest matches from `offset` on, and whether more follow.
export interface SearchPage {
  threads: import("../mailbox/api").ThreadSummary[];
  more: boolean;
}
export const searchPage = (q: string, limit: number, offset = 0) =>
  sidecar.call<SearchPage>("search", { q, limit, offset }).then((r) => ({ ...r, threads: r.threads.map(normalizeThread) }));
export const countMatches = (q: string) => sidecar.call<{ count: number }>("search.count", { q }).then((r) => r.count);
