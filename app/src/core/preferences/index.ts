// Stored preferences: one storage key per store, "quillpost." + its name.
export * from "./storage";
export * from "./store";
export * from "./corePrefs";
export * from "./mailboxPrefs";
export * from "./readerPrefs";
export * from "./calendarPrefs";
export * from "./settingsPrefs";
