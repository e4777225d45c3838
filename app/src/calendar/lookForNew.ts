// Tells the calendar parts to read their data again (a fetch was asked for).
export const lookForNewEvent = "quillpost:look-for-new";

export function requestLookForNew(): void {
  window.dispatchEvent(new Event(lookForNewEvent));
}

// Calls the listener on every request; returns the function that stops it.
export function onLookForNew(listener: () => void): () => void {
  const handler = () => listener();
  window.addEventListener(lookForNewEvent, handler);
  return () => window.removeEventListener(lookForNewEvent, handler);
}
