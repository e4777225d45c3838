// The header: the view's title, the search box and the fetch button.
import { RefreshCw, Search } from "lucide-react";
import { shortcutHint } from "../../core/keymap";

export interface MailboxHeaderProps {
  title: string;
  searchText: string;
  fetching: boolean;
  checking: boolean;
  onSearch: (text: string, wait: boolean) => void;
  onFetch: () => void;
}

export function MailboxHeader({ title, searchText, fetching, checking, onSearch, onFetch }: MailboxHeaderProps) {
  const hint = shortcutHint("refresh");
  const fetchTitle = fetching ? "Fetching…" : checking ? "Checking for new mail…" : hint ? `Fetch mail (${hint})` : "Fetch mail";
  return (
    <header className="flex items-center gap-3 px-4 py-3">
      <h1 className="w-36 shrink-0 truncate text-sm font-semibold">{title}</h1>
      <label className="relative flex min-w-0 max-w-[36rem] flex-1 items-center">
        <Search size={14} className="pointer-events-none absolute left-2 text-muted" aria-hidden />
        <input
          className="field w-full py-1 pr-2 pl-7 text-sm"
          type="search"
          placeholder="Search"
          aria-label="Search"
          value={searchText}
          onChange={(e) => onSearch(e.target.value, true)}
        />
      </label>
      <button
        type="button"
        className="ml-auto flex h-7 w-7 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink disabled:opacity-60"
        title={fetchTitle}
        aria-label={fetching || checking ? "Fetching mail" : "Fetch mail"}
        disabled={fetching}
        onClick={onFetch}
      >
        <RefreshCw size={14} className={fetching || checking ? "animate-spin" : ""} />
      </button>
    </header>
  );
}
