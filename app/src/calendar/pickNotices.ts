// Pick notices: what became of each time somebody picked from the user's
// pick-a-time links, their texts, which ones were already told by desktop
// notification, and which cards of the notice stack show.
import { CalendarCheck, CalendarClock, CalendarSync, CalendarX, type LucideIcon } from "lucide-react";
import { picksToldStore } from "../core/preferences";
import type { NotificationText } from "../settings/notifications";
import { noticeTimeText } from "./inviteNotices";

export type PickState = "booked" | "ask" | "calendar" | "unsure" | "booking" | "clash" | "missed";

export interface PickNotice {
  id: string;
  pickId: string;
  state: PickState;
  start: number;
  email: string;
  title: string;
  noMeet: boolean;
  clash: string;
  accountId: number;
}

export interface CalendarAccountChoice {
  accountId: number;
  email: string;
  state: string;
}

export const noticeLimit = 3;

const pickStates: ReadonlySet<string> = new Set(["booked", "ask", "calendar", "unsure", "booking", "clash", "missed"]);

// The notices of a state the page knows; others have no texts or buttons.
export function knownPickNotices(notices: unknown): PickNotice[] {
  if (!Array.isArray(notices)) return [];
  return notices.filter(
    (n): n is PickNotice =>
      typeof n === "object" && n !== null && typeof n.id === "string" && typeof n.pickId === "string" && pickStates.has(n.state),
  );
}

export function pickKey(notice: PickNotice): string {
  return `${notice.pickId}:${notice.state}`;
}

export function pickWaits(state: PickState): boolean {
  return state === "ask" || state === "clash" || state === "calendar" || state === "unsure";
}

export const pickNoticeIcons: Record<PickState, LucideIcon> = {
  booked: CalendarCheck,
  ask: CalendarClock,
  calendar: CalendarClock,
  unsure: CalendarClock,
  booking: CalendarSync,
  clash: CalendarX,
  missed: CalendarX,
};

export function pickNotificationText(notice: PickNotice): NotificationText {
  const t = noticeTimeText(notice.start);
  const e = notice.email;
  const q = `"${notice.title}"`;
  const k = `"${notice.clash || "Another event"}"`;
  switch (notice.state) {
    case "booked":
      return {
        title: `${e} picked ${t}`,
        body: notice.noMeet
          ? `${q} is in your calendar and the invite is sent, without a Google Meet link: that calendar isn't Google's.`
          : `${q} is in your calendar and the invite is sent.`,
      };
    case "ask":
      return { title: `Book ${t} with ${e}?`, body: `They picked a time for ${q}, but your email didn't go to this address.` };
    case "clash":
      return { title: `${e} picked ${t}, but you're busy`, body: `${k} is in your calendar then. ${q} isn't booked.` };
    case "calendar":
      return { title: `${e} picked ${t}`, body: `The account you sent ${q} from has no calendar here. Choose one to add it to.` };
    case "unsure":
      return {
        title: `Book ${t} with ${e}?`,
        body: `Quillpost couldn't read all your calendars, so it doesn't know if you're free for ${q}.`,
      };
    case "booking":
      return { title: `${e} picked ${t}`, body: `Your calendar didn't take ${q} yet. Quillpost tries again every 5 minutes.` };
    case "missed":
      return { title: `${e} picked ${t}`, body: `That time passed before ${q} was booked. No invite went out.` };
  }
}

const reasons: Record<PickState, (n: PickNotice) => string> = {
  booked: (n) => (n.noMeet ? "No Google Meet link: that calendar isn't Google's." : ""),
  ask: () => "Your email didn't go to this address.",
  clash: (n) => `You're busy: ${n.clash || "another event"}`,
  calendar: () => "The sending account has no calendar here.",
  unsure: () => "Quillpost couldn't read all your calendars.",
  booking: () => "Not added yet. Next try within 5 minutes.",
  missed: () => "The time passed before it was booked.",
};

export function pickNoticeText(notice: PickNotice): { title: string; line: string; reason: string } {
  return {
    title: notice.state === "booked" ? `Booked: ${notice.title}` : notice.title,
    line: `${noticeTimeText(notice.start)} · ${notice.email}`,
    reason: reasons[notice.state](notice),
  };
}

// The notices not yet told, recording them as told (the last 200 kept).
export function untoldPicks(notices: readonly PickNotice[]): PickNotice[] {
  let told: string[];
  try {
    told = picksToldStore.get();
  } catch {
    told = [];
  }
  const seen = new Set(told);
  const untold = notices.filter((n) => !seen.has(pickKey(n)));
  if (untold.length > 0) {
    try {
      picksToldStore.set([...told, ...untold.map(pickKey)]);
    } catch {
      // They may be told again; nothing is lost.
    }
  }
  return untold;
}

// One desktop notification for the first untold notice while in the background.
export function notifyNewPicks(
  notices: readonly PickNotice[],
  inBackground: () => boolean,
  send: (text: NotificationText) => unknown,
): void {
  const untold = untoldPicks(notices);
  if (untold.length === 0 || !inBackground()) return;
  const text = pickNotificationText(untold[0]!);
  const more = untold.length - 1;
  send(more > 0 ? { title: text.title, body: `${text.body} And ${more} more.` } : text);
}

export function clashReply(notice: PickNotice): { to: string; subject: string; body: string } {
  return {
    to: notice.email,
    subject: notice.title,
    body: `<p>Hi,</p><p>You picked ${noticeTimeText(notice.start)}, but that time has since been taken. Which other times would suit you?</p>`,
  };
}

// The waiting entries first, then the rest; all when expanded, else the first three.
export function visibleNotices<T extends { waits: boolean }>(entries: readonly T[], expanded: boolean): { shown: T[]; more: number } {
  const ordered = [...entries.filter((e) => e.waits), ...entries.filter((e) => !e.waits)];
  const shown = expanded ? ordered : ordered.slice(0, noticeLimit);
  return { shown, more: ordered.length - shown.length };
}
