// node test-tally.mjs <junit|vitest> <report file>: prints "<passed> <failed>"
// read from a runner's report, then the name of each failing test on a line of
// its own; a missing or unreadable report prints "0 0" (scripts/test then
// counts the runner's failing exit code).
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
  const names = [];
  for (const m of text.matchAll(/<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const status = /\bstatus="([^"]*)"/.exec(m[1])?.[1] ?? "run";
    const body = m[3] ?? "";
    if (status === "fail" || /<failure\b|<error\b/.test(body)) {
      failed++;
      names.push(/\bname="([^"]*)"/.exec(m[1])?.[1] ?? "(unnamed)");
    } else if (status === "run") passed++;
  }
  console.log([`${passed} ${failed}`, ...names].join("\n"));
} else if (kind === "vitest") {
  const r = JSON.parse(text);
  let failed = r.numFailedTests ?? 0;
  const names = [];
  for (const file of r.testResults ?? []) {
    const tests = file.assertionResults ?? [];
    const where = file.name.replace(/^.*?\/app\//, "");
    for (const t of tests) if (t.status === "failed") names.push(`${where} > ${t.fullName ?? t.title}`);
    // A file that failed before any test could (an import error, a failing
    // beforeAll) has no failed test of its own: count it once.
    if (file.status === "failed" && !tests.some((t) => t.status === "failed")) {
      failed++;
      names.push(`${where} (did not run)`);
    }
  }
  console.log([`${r.numPassedTests ?? 0} ${failed}`, ...names].join("\n"));
} else {
  console.error(`test-tally: unknown report kind ${kind}`);
  process.exit(2);
}
