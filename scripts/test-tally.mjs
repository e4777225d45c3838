// node test-tally.mjs <junit|vitest> <report file>: prints "<passed> <failed>"
// read from a runner's report; a missing or unreadable report prints "0 0"
// (scripts/test then counts the runner's failing exit code).
import { readFileSync } from "node:fs";

const [kind, file] = process.argv.slice(2);
let text;
try {
  text = readFileSync(file, "utf8");
} catch {
  console.log("0 0");
  process.exit(0);
}

if (kind === "junit") {
  // ctest writes one <testcase> per test, with status "run", "fail", "notrun" or "disabled".
  let passed = 0;
  let failed = 0;
  for (const m of text.matchAll(/<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const status = /\bstatus="([^"]*)"/.exec(m[1])?.[1] ?? "run";
    const body = m[3] ?? "";
    if (status === "fail" || /<failure\b|<error\b/.test(body)) failed++;
    else if (status === "run") passed++;
  }
  console.log(`${passed} ${failed}`);
} else if (kind === "vitest") {
  const r = JSON.parse(text);
  let failed = r.numFailedTests ?? 0;
  // A file that failed before any test could (an import error, a failing
  // beforeAll) has no failed test of its own: count it once.
  for (const file of r.testResults ?? []) {
    const tests = file.assertionResults ?? [];
    if (file.status === "failed" && !tests.some((t) => t.status === "failed")) failed++;
  }
  console.log(`${r.numPassedTests ?? 0} ${failed}`);
} else {
  console.error(`test-tally: unknown report kind ${kind}`);
  process.exit(2);
}
