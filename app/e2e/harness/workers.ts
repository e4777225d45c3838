// How many browser-test files run at once. Much of a file's time is spent
// waiting (send countdowns, undo windows, time-outs), so two files keep two
// cores busy; on a large machine half the cores, as the display tests of the
// C++ build run beside them. QP_BROWSER_WORKERS overrides it.
import { availableParallelism } from "node:os";

export function browserWorkers(): number {
  const asked = Number(process.env.QP_BROWSER_WORKERS);
  if (Number.isInteger(asked) && asked >= 1) return asked;
  const cores = availableParallelism();
  return cores < 2 ? 1 : Math.min(4, Math.max(2, Math.floor(cores / 2)));
}
