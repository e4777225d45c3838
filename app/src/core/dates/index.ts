// Date and time formatting. The time-zone functions live in "./zones",
// loaded only with the parts that need them.
export * from "./format";
export * from "./dates";
export * from "./names";
export * from "./wheelSwipe";
