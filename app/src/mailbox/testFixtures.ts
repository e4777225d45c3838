// Threads and sidecar answers for the mailbox screen's tests.
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { ThreadSummary } from "./api";

export const testNow = new Date(2026, 10, 10, 16, 30).getTime();
const hour = 3_600_000;

// A read thread of account 1, `hoursAgo` before testNow.
export function thread(id: string, patch: Partial<ThreadSummary> = {}, hoursAgo = 1): ThreadSummary {
  return {
    id,
    account_id: 1,
    account_email: "ann@example.com",
    subject: `Subject ${id}`,
    snippet: `Snippet ${id}`,
    from_name: `Sender ${id}`,
    from_email: `${id}@example.com`,
    participants: [],
    last_message_at: testNow - hoursAgo * hour,
    message_count: 1,
    unread: 0,
    pinned: 0,
    starred: 0,
    muted: 0,
    labels: [],
    ...patch,
  };
}

export const twoAccounts = [
  { id: 1, email: "ann@example.com" },
  { id: 2, email: "ann@work.example", name: "Work" },
];

// Answers every request the screen sends at mount; `inbox` is the inbox list.
export function answerMount(sidecar: FakeSidecar, inbox: ThreadSummary[], more: Record<string, (p: Record<string, unknown> | undefined) => unknown> = {}): void {
  sidecar.answer({
    "ai.status": () => ({ enabled: { sort: false, ask: false, rules: false, translate: false } }),
    "labels.list": () => [
      { id: "Label_1", name: "Work", accountId: 1, delimiter: "/" },
      { id: "Clients", name: "Clients", accountId: 2, delimiter: "." },
    ],
    "labels.unread": () => [{ accountId: 1, id: "Label_1", unread: 3 }],
    "categories.list": () => [],
    "smartFolders.list": () => [],
    "tags.list": () => [],
    "snoozes.list": () => [],
    "auth.status": () => ({ account: "ann@example.com", accounts: twoAccounts }),
    "threads.list": () => inbox,
    // Arrivals reads the fired follow-ups; sorting runs once while it is on.
    "reminders.list": () => [],
    "ai.triage": () => ({ annotated: 0, inView: 0 }),
    // The reminder cards, the tray agenda and the invitation notices read the calendars.
    "calendar.events": () => ({ events: [], accounts: [] }),
    "calendar.invites": () => ({ events: [], accounts: [], to: 0, mailed: [] }),
    "offers.notices": () => ({ notices: [] }),
    ...more,
  });
}

// Lets every settled promise run its handlers.
export async function settle(): Promise<void> {
  for (let i = 0; i < 30; i++) await Promise.resolve();
}

// Past the next painted frame, when the rail and the split strip take in a
// first list.
export async function afterPaint(): Promise<void> {
  await new Promise((resolve) => requestAnimationFrame(resolve));
  await new Promise((resolve) => setTimeout(resolve, 0));
  await settle();
}
