// Tells the calendar parts to read their data again (a fetch was asked for).
export const lookForNewEvent = "quillpost:look-for-new";

export function requestLookForNew(): void {
  window.dispatchEvent(new Event(lookForNewEvent));
}
