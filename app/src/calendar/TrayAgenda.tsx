// Keeps the tray menu's agenda current while the mailbox screen lives: reads
// today's events every two minutes, rebuilds every 20 s and pushes only a
// changed agenda. Choosing an event in the tray shows its day.
import { useEffect, useRef } from "react";
import { listenShellEvent } from "../core/shell";
import { calendarRange, loadCalendarEvents } from "./calendarSidecar";
import type { CalendarEvent } from "./events";
import { buildAgenda, offAgenda, pushTrayAgenda } from "./trayAgenda";

const readEveryMs = 120_000;
const rebuildEveryMs = 20_000;
const emptyRetryMs = 10_000;
const emptyRetries = 6;

export interface TrayAgendaProps {
  on: boolean;
  name: boolean;
  time: boolean;
  onOpen: (startMs: number) => void;
}

export function TrayAgenda({ on, name, time, onOpen }: TrayAgendaProps) {
  const latestOpen = useRef(onOpen);
  latestOpen.current = onOpen;
  useEffect(() => listenShellEvent<number>("tray-open-event", (start) => {
    if (typeof start === "number") latestOpen.current(start);
  }), []);

  useEffect(() => {
    if (!on) {
      pushTrayAgenda(offAgenda);
      return;
    }
    let live = true;
    let events: CalendarEvent[] = [];
    let ready = false;
    let lastPushed = "";
    let retries = emptyRetries;
    let retryTimer: ReturnType<typeof setTimeout> | undefined;
    const rebuild = () => {
      const agenda = ready ? buildAgenda(events, Date.now(), { name, time }) : null;
      const text = JSON.stringify(agenda);
      // The comparison takes the new agenda before the push, so a failed push
      // is not repeated until the agenda changes.
      if (text === lastPushed) return;
      lastPushed = text;
      pushTrayAgenda(agenda ? { on: true, ...agenda } : offAgenda);
    };
    const read = () => {
      loadCalendarEvents(calendarRange(Date.now(), 1)).then(
        (result) => {
          if (!live) return;
          events = result.events;
          ready = result.accounts.some((a) => a.state === "ready");
          rebuild();
          if (events.length === 0 && retries > 0) {
            retries -= 1;
            clearTimeout(retryTimer);
            retryTimer = setTimeout(read, emptyRetryMs);
          }
        },
        () => {},
      );
    };
    read();
    const readTimer = setInterval(read, readEveryMs);
    const rebuildTimer = setInterval(rebuild, rebuildEveryMs);
    return () => {
      live = false;
      clearInterval(readTimer);
      clearInterval(rebuildTimer);
      clearTimeout(retryTimer);
    };
  }, [on, name, time]);

  return null;
}
