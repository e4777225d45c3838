// Asks the sidecar whether anyone picked a time of the user's offers, at most
// every 15 s unless forced.
export const picksCheckGapMs = 15_000;

let lastCheck = -Infinity;

export function checkPicks(call: (method: string) => Promise<unknown>, force: boolean): void {
  const now = performance.now();
  if (!force && now - lastCheck < picksCheckGapMs) return;
  lastCheck = now;
  call("offers.check").catch(() => {});
}
