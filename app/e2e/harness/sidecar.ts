// The stand-in sidecar from the CMake build, run on a throwaway data directory.
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { buildDir } from "./paths.ts";
import { scratchDir } from "./scratch.ts";
import { killChild, sleep, startChild, stopChild } from "./child.ts";

export interface Handshake {
  port: number;
  token: string;
}

export interface SidecarOptions {
  // Reuse a data directory (a restart); a fresh one by default.
  dataDir?: string;
  // "empty": no account, for onboarding; the demo data otherwise.
  demo?: "empty";
  // The stand-in's own time zone (TZ), which its demo calendar follows.
  timeZone?: string;
  // Another executable that speaks the same start-up contract (tests of the harness).
  executable?: string;
  timeoutMs?: number;
  // More environment for the sidecar (PATH with a stand-in desktop opener, time-outs).
  env?: Record<string, string>;
}

export interface Sidecar {
  dataDir: string;
  handshake: Handshake;
  pid: number;
  // The sidecar's own output (its log), for failure messages.
  output(): string;
  // Closes its standard input, the stand-in's signal to exit; kills it if it lingers.
  stop(): Promise<void>;
  // Ends it at once, as a crash would.
  kill(): Promise<void>;
  // Stops it where it stands (SIGSTOP): its sockets stay open and nothing answers, as a frozen process.
  pause(): void;
  // Lets a paused one run on (SIGCONT).
  resume(): void;
}

export function sidecarExecutable(): string {
  return join(buildDir(), "quillpost-sidecar");
}

export function sidecarBuilt(): boolean {
  return existsSync(sidecarExecutable());
}

// The runtime file's port and token, or undefined while it is absent or incomplete.
function readHandshake(dataDir: string): Handshake | undefined {
  let value: unknown;
  try {
    value = JSON.parse(readFileSync(join(dataDir, "runtime.json"), "utf8"));
  } catch {
    return undefined;
  }
  if (typeof value !== "object" || value === null) return undefined;
  const { port, token } = value as Record<string, unknown>;
  if (typeof port !== "number" || typeof token !== "string") return undefined;
  return { port, token };
}

export async function startSidecar(options: SidecarOptions = {}): Promise<Sidecar> {
  const executable = options.executable ?? sidecarExecutable();
  if (!existsSync(executable)) {
    throw new Error(`${executable} is missing: build it with scripts/build`);
  }
  const dataDir = options.dataDir ?? scratchDir("sidecar-data");
  // A file left by an earlier run would be read before the new sidecar writes its own.
  rmSync(join(dataDir, "runtime.json"), { force: true });
  const env: NodeJS.ProcessEnv = { ...process.env, QUILLPOST_DATA_DIR: dataDir };
  delete env.QUILLPOST_DEMO;
  if (options.demo) env.QUILLPOST_DEMO = options.demo;
  Object.assign(env, options.env);
  if (options.timeZone) env.TZ = options.timeZone;
  const child = startChild(executable, [], { cwd: dataDir, env });

  const deadline = Date.now() + (options.timeoutMs ?? 20_000);
  let handshake: Handshake | undefined;
  while (!(handshake = readHandshake(dataDir))) {
    if (child.hasExited()) {
      const code = await child.exited;
      throw new Error(`quillpost-sidecar exited (${code}) before writing runtime.json:\n${child.output()}`);
    }
    if (Date.now() > deadline) {
      await killChild(child);
      throw new Error(`quillpost-sidecar wrote no runtime.json in time:\n${child.output()}`);
    }
    await sleep(50);
  }
  let paused = false;
  const signal = (name: NodeJS.Signals) => {
    if (!child.hasExited()) child.process.kill(name);
  };
  const resume = () => {
    if (paused) signal("SIGCONT");
    paused = false;
  };
  return {
    dataDir,
    handshake,
    pid: child.process.pid ?? -1,
    output: child.output,
    // A paused process would not read its closed stdin: it runs on first.
    stop: () => {
      resume();
      return stopChild(child, "stdin");
    },
    kill: () => killChild(child),
    pause: () => {
      paused = true;
      signal("SIGSTOP");
    },
    resume,
  };
}
