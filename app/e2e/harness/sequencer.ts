// The order the browser-test files start in: those that take longest (mostly
// waiting on countdowns, undo windows and time-outs) first, then Vitest's own
// order. With two files at once, a long file that starts last runs alone at the
// end while a core idles; Vitest orders by the last run's durations only when
// it has them, which a fresh clone does not, and by file size otherwise, which
// put two of the longest files among the last.
import { basename } from "node:path";
import { BaseSequencer, type TestSpecification } from "vitest/node";

// Longest first, from the runs on record; a file not named here keeps Vitest's order after them.
const LONGEST_FIRST = [
  "composing",
  "thread-actions",
  "connection-gate",
  "layout",
  "gallery",
  "rules-signatures",
  "day-panel",
  "invitation",
  "accounts-ai",
];

export class LongestFirstSequencer extends BaseSequencer {
  override async sort(files: TestSpecification[]): Promise<TestSpecification[]> {
    const rank = (spec: TestSpecification) => {
      const at = LONGEST_FIRST.indexOf(basename(spec.moduleId, ".e2e.test.ts"));
      return at < 0 ? LONGEST_FIRST.length : at;
    };
    // Array.prototype.sort is stable: the files not named keep Vitest's order.
    return (await super.sort(files)).sort((a, b) => rank(a) - rank(b));
  }
}
