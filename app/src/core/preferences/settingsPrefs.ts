// Stores of the settings, notifications and what's new.
import { createStore, jsonStore, numberList } from "./store";

// Accounts whose new mail is not notified.
export const notifyMutedStore = jsonStore<number[]>("quillpost.notifyMuted", numberList);

// The version whose release notes were last seen, or null.
export const seenVersionStore = createStore<string | null>({
  key: "quillpost.seenVersion",
  read: (text) => text,
  write: (version) => version,
});
