// Child processes of a browser test: started with their output kept for
// failure messages, stopped gently then firmly, never left behind.
import { spawn, type ChildProcess, type SpawnOptions } from "node:child_process";

const OUTPUT_LIMIT = 64 * 1024;
const living = new Set<ChildProcess>();

export interface Child {
  process: ChildProcess;
  // Resolves with the exit code (null when killed by a signal) once the process has ended.
  exited: Promise<number | null>;
  hasExited(): boolean;
  // The last lines the process printed, for failure messages.
  output(): string;
}

export function startChild(file: string, args: string[], options: SpawnOptions): Child {
  const proc = spawn(file, args, { ...options, stdio: ["pipe", "pipe", "pipe"] });
  living.add(proc);
  let output = "";
  const keep = (chunk: Buffer) => {
    output = (output + chunk.toString()).slice(-OUTPUT_LIMIT);
  };
  proc.stdout?.on("data", keep);
  proc.stderr?.on("data", keep);
  // A child that closes its end early must not crash the test process.
  proc.stdin?.on("error", () => {});
  let ended = false;
  const exited = new Promise<number | null>((resolveExit) => {
    proc.on("error", (err) => {
      keep(Buffer.from(`\n${err.message}\n`));
      ended = true;
      living.delete(proc);
      resolveExit(-1);
    });
    proc.on("exit", (code) => {
      ended = true;
      living.delete(proc);
      resolveExit(code);
    });
  });
  return { process: proc, exited, hasExited: () => ended, output: () => output };
}

function within(ms: number, p: Promise<unknown>): Promise<boolean> {
  return new Promise((resolveWait) => {
    const timer = setTimeout(() => resolveWait(false), ms);
    void p.then(() => {
      clearTimeout(timer);
      resolveWait(true);
    });
  });
}

// Asks the child to end (stdin closed, or SIGTERM), then kills it if it lingers.
export async function stopChild(child: Child, how: "stdin" | "sigterm", graceMs = 5000): Promise<void> {
  if (child.hasExited()) return;
  if (how === "stdin") child.process.stdin?.end();
  else child.process.kill("SIGTERM");
  if (await within(graceMs, child.exited)) return;
  child.process.kill("SIGKILL");
  await child.exited;
}

export async function killChild(child: Child): Promise<void> {
  if (child.hasExited()) return;
  child.process.kill("SIGKILL");
  await child.exited;
}

export function sleep(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

process.on("exit", () => {
  for (const proc of living) proc.kill("SIGKILL");
});
