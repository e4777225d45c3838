// How many browser-test files run at once: two, or what QP_BROWSER_WORKERS
// asks for. Much of a file's time is spent waiting (send countdowns, undo
// windows, time-outs), so two files keep two cores busy and nearly halve the
// phase; one on a single-core machine.
import { availableParallelism } from "node:os";

export function browserWorkers(): number {
  const asked = Number(process.env.QP_BROWSER_WORKERS);
  if (Number.isInteger(asked) && asked >= 1) return asked;
  return availableParallelism() < 2 ? 1 : 2;
}
