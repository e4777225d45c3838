// jsdom lays nothing out: ranges have no client rectangles, which the editor
// asks for when it scrolls the selection into view or places the slash menu.
export function installLayoutShims(): void {
  if (typeof Range.prototype.getClientRects !== "function") {
    Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
    Range.prototype.getBoundingClientRect = () => new DOMRect();
  }
  // The editor's paste builds a clipboard event.
  if (!("ClipboardEvent" in globalThis)) {
    class FakeClipboardEvent extends Event {
      clipboardData = null;
    }
    Object.assign(globalThis, { ClipboardEvent: FakeClipboardEvent });
  }
}
