// The pick notices of the notice stack: read from the sidecar while connected,
// on each `picks` push and after every answer; a focused window asks the
// sidecar to look for new picks.
import { useEffect, useRef, useState } from "react";
import { sidecar } from "../core/sidecar";
import { appInBackground, sendDesktopNotification } from "../settings/notifications";
import { NoticeButton, NoticeCard, type NoticeEntry } from "./NoticeCard";
import {
  clashReply,
  knownPickNotices,
  notifyNewPicks,
  pickKey,
  pickNoticeIcons,
  pickNoticeText,
  pickNotificationText,
  pickWaits,
  type CalendarAccountChoice,
  type PickNotice,
} from "./pickNotices";
import { checkPicks } from "./picks";

export interface ReplyMessage {
  to: string;
  subject: string;
  body: string;
}

type Action = "book" | "decline" | "close";

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function usePickNotices({
  onOpen,
  onReply,
}: {
  onOpen: (startMs: number) => void;
  onReply: (accountId: number, message: ReplyMessage) => void;
}): NoticeEntry[] {
  const [notices, setNotices] = useState<PickNotice[]>([]);
  const [accounts, setAccounts] = useState<CalendarAccountChoice[]>([]);
  // Per notice, so an answer on one never frees or blames another.
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [errors, setErrors] = useState<ReadonlyMap<string, string>>(new Map());
  const live = useRef(false);
  const read = useRef<() => void>(() => {});

  useEffect(() => {
    live.current = true;
    // One reading at a time; a trigger during it reads once more after it.
    let reading = false;
    let again = false;
    const readNotices = () => {
      if (reading) {
        again = true;
        return;
      }
      reading = true;
      sidecar
        .call<{ notices?: unknown }>("offers.notices")
        .then(
          (answer) => {
            if (!live.current) return;
            const list = knownPickNotices(answer?.notices);
            setNotices(list);
            notifyNewPicks(list, appInBackground, (text) => void sendDesktopNotification(text));
            if (!list.some((n) => n.state === "calendar")) return;
            sidecar.call<{ accounts?: CalendarAccountChoice[] }>("calendar.accounts").then(
              (found) => {
                if (live.current && Array.isArray(found?.accounts)) setAccounts(found.accounts.filter((a) => a.state === "ready"));
              },
              () => {},
            );
          },
          () => {},
        )
        .finally(() => {
          reading = false;
          if (again && live.current) {
            again = false;
            readNotices();
          }
        });
    };
    read.current = readNotices;
    const stopConn = sidecar.subscribe((snapshot) => {
      if (snapshot.conn === "connected") readNotices();
    });
    const stopPicks = sidecar.onPicks(readNotices);
    const onFocus = () => checkPicks((method) => sidecar.call(method), false);
    window.addEventListener("focus", onFocus);
    return () => {
      live.current = false;
      read.current = () => {};
      stopConn();
      stopPicks();
      window.removeEventListener("focus", onFocus);
    };
  }, []);

  const answer = (notice: PickNotice, action: Action, accountId?: number) => {
    setBusy((b) => new Set(b).add(notice.id));
    setErrors((e) => {
      const next = new Map(e);
      next.delete(notice.id);
      return next;
    });
    sidecar
      .call("offers.answer", { id: notice.id, pickId: notice.pickId, action, accountId })
      .catch((error: unknown) => {
        if (live.current) setErrors((e) => new Map(e).set(notice.id, errorText(error)));
      })
      .finally(() => {
        if (!live.current) return;
        setBusy((b) => {
          const next = new Set(b);
          next.delete(notice.id);
          return next;
        });
        read.current();
      });
  };

  return notices.map((notice) => {
    const waits = pickWaits(notice.state);
    const told = pickNotificationText(notice);
    const text = pickNoticeText(notice);
    const off = busy.has(notice.id);
    const error = errors.get(notice.id);
    const buttons = waits ? (
      <>
        {notice.state === "calendar" &&
          accounts.map((a) => (
            <NoticeButton key={a.accountId} off={off} onClick={() => answer(notice, "book", a.accountId)}>
              {a.email}
            </NoticeButton>
          ))}
        {notice.state === "clash" && (
          <NoticeButton
            off={off}
            onClick={() => {
              onReply(notice.accountId, clashReply(notice));
              answer(notice, "decline");
            }}
          >
            Reply
          </NoticeButton>
        )}
        {notice.state !== "calendar" && (
          <NoticeButton off={off} onClick={() => answer(notice, "book")}>
            {notice.state === "clash" ? "Book anyway" : "Book"}
          </NoticeButton>
        )}
        <NoticeButton off={off} quiet onClick={() => answer(notice, "decline")}>
          Don't book
        </NoticeButton>
      </>
    ) : null;
    return {
      key: pickKey(notice),
      waits,
      card: (
        <NoticeCard
          icon={pickNoticeIcons[notice.state]}
          colour={notice.state === "booked" ? "var(--accent)" : undefined}
          label={told.title}
          title={text.title}
          line={text.line}
          wholeLine={notice.state === "ask"}
          openTitle={`${told.title}. Show in the calendar`}
          onOpen={() => {
            onOpen(notice.start);
            if (!waits) answer(notice, "close");
          }}
          onClose={waits ? undefined : () => answer(notice, "close")}
          below={
            (text.reason || error) && (
            <>
              {text.reason && (
                <span className="block truncate text-[11px] text-muted" title={text.reason}>
                  {text.reason}
                </span>
              )}
              {error && <span className="block text-[11px] text-danger">{error}</span>}
            </>
            )
          }
        >
          {buttons}
        </NoticeCard>
      ),
    };
  });
}
