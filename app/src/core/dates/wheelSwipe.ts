// Tells horizontal wheel swipes (trackpad) from scrolling: a drag preview
// while the swipe builds up, then one step, then the rest of the same swipe
// swallowed until a pause, a reversal or a fresh push.

const gestureGapMs = 160;
const axisThreshold = 8;
const stepThreshold = 50;
const reversalMinimum = 4;

export interface WheelSwipe {
  step: number;
  pull: number;
  sideways: boolean;
}

export type WheelSwipeTracker = (dx: number, dy: number, time: number) => WheelSwipe;

export function wheelSwipeTracker(): WheelSwipeTracker {
  let lastTime = -Infinity;
  let sumX = 0;
  let sumY = 0;
  let axis: "none" | "horizontal" | "vertical" = "none";
  let lock = 0;
  let peak = 0;
  let smallest: number | null = null;

  return (dx, dy, time) => {
    if (time - lastTime > gestureGapMs) {
      sumX = 0;
      sumY = 0;
      axis = "none";
      lock = 0;
    }
    lastTime = time;
    if (axis === "vertical") return { step: 0, pull: 0, sideways: false };

    if (lock !== 0) {
      const magnitude = Math.abs(dx);
      peak = Math.max(peak, magnitude);
      if (magnitude < peak / 2) smallest = smallest === null ? magnitude : Math.min(smallest, magnitude);
      const reversed = Math.sign(dx) === -lock && magnitude >= reversalMinimum;
      const pushedAgain = smallest !== null && magnitude > smallest * 2 + axisThreshold;
      if (!reversed && !pushedAgain) return { step: 0, pull: 0, sideways: true };
      lock = 0;
      sumX = 0;
    }

    sumX += dx;
    if (axis === "none") {
      sumY += dy;
      if (Math.abs(sumX) + Math.abs(sumY) < axisThreshold) {
        return { step: 0, pull: 0, sideways: Math.abs(sumX) > Math.abs(sumY) };
      }
      axis = Math.abs(sumX) > 1.5 * Math.abs(sumY) ? "horizontal" : "vertical";
      if (axis === "vertical") return { step: 0, pull: 0, sideways: false };
    }

    if (Math.abs(sumX) < stepThreshold) return { step: 0, pull: sumX, sideways: true };
    lock = Math.sign(sumX);
    peak = Math.abs(dx);
    smallest = null;
    return { step: lock, pull: 0, sideways: true };
  };
}
