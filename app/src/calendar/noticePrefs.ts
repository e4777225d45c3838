// The calendar's notice switches: event reminders, invitation notices and the
// tray's next event with its name and time parts. Each has a hook and a
// setter over the core's stores, so every window sees one value.
import {
  eventRemindersStore,
  inviteNoticesStore,
  menuBarAgendaPreference,
  menuBarNamePreference,
  menuBarTimePreference,
} from "../core/preferences";

export const useEventReminders = (): boolean => eventRemindersStore.use();
export const setEventReminders = (on: boolean): void => eventRemindersStore.set(on);

export const useInviteNotices = (): boolean => inviteNoticesStore.use();
export const setInviteNotices = (on: boolean): void => inviteNoticesStore.set(on);

export const useMenuBarAgenda = (): boolean => menuBarAgendaPreference.use();
export const setMenuBarAgenda = (on: boolean): void => menuBarAgendaPreference.set(on);

export const useMenuBarName = (): boolean => menuBarNamePreference.use();
export const setMenuBarName = (on: boolean): void => menuBarNamePreference.set(on);

export const useMenuBarTime = (): boolean => menuBarTimePreference.use();
export const setMenuBarTime = (on: boolean): void => menuBarTimePreference.set(on);
