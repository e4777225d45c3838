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
