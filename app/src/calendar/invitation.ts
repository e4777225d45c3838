// The invitation a message carries, and what the reader needs of the calendar
// around it: the build switch, the answer event and the removal of a web
// calendar's own answer links (the card brings its own buttons).

export interface InvitationPerson {
  name: string;
  email: string;
  response?: string;
}

export interface InvitationInfo {
  method: string;
  uid: string;
  title: string;
  start: string;
  end: string;
  allDay: boolean;
  location: string;
  meetingUrl: string;
  organizer?: { name: string; email: string };
  attendees: InvitationPerson[];
  organizedByMe: boolean;
  myResponse?: string;
  recurring: boolean;
}

// The calendar features are built in.
export const calendarEnabled = true;

export type InviteAnswer = "accepted" | "tentative" | "declined";

export const inviteAnswerEvent = "quillpost:invite-answer";

// An invitation that asks this user for an answer.
export function asksForAnswer(invite: InvitationInfo | null | undefined): boolean {
  return !!invite && invite.method === "REQUEST" && !invite.organizedByMe;
}

// Google Calendar's answer links: its event page with action=RESPOND as a whole query parameter.
export const rsvpLinkPattern = /^https:\/\/(?:www\.)?calendar\.google\.com\/calendar\/event\?(?:[^#]*&)?action=respond(?:&|#|$)/i;

const replyStart = /^\s*Reply\b/;

function enclosingRow(element: Element | null): Element | null {
  return element?.closest("tr") ?? null;
}

export function stripCalendarRsvpBlock(html: string): string {
  // An inert document: nothing in the mail loads or runs while it is read.
  const doc = new DOMParser().parseFromString(html, "text/html");
  const links = Array.from(doc.querySelectorAll("a[href]")).filter((a) => rsvpLinkPattern.test(a.getAttribute("href") ?? ""));
  if (links.length === 0) return html;
  let holder: Element | null = links[0]!.parentElement;
  while (holder && !links.every((link) => holder!.contains(link))) holder = holder.parentElement;
  const taken = holder ? (enclosingRow(holder) ?? holder) : null;
  if (!taken || taken === doc.body || taken === doc.documentElement) return html;
  let current: Element | null = taken;
  for (let level = 0; level < 4 && current; level++) {
    const before: Element | null = current.previousElementSibling;
    if (before && replyStart.test(before.textContent ?? "")) {
      before.remove();
      current.remove();
      return doc.documentElement.outerHTML;
    }
    current = enclosingRow(current.parentElement);
  }
  taken.remove();
  return doc.documentElement.outerHTML;
}
