// How many browser-test files run at once: one, unless QP_BROWSER_WORKERS asks
// for more. Much of a file's time is waiting, so several files at once nearly
// halve the phase, but with several files at once the drive consent test of the
// accounts page hung now and then, not yet explained; until it is, one at a time.
export function browserWorkers(): number {
  const asked = Number(process.env.QP_BROWSER_WORKERS);
  if (Number.isInteger(asked) && asked >= 1) return asked;
  return 1;
}
