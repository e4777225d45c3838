import { expect, test } from "vitest";
import { updateAction, updateStateText } from "./updateText";
import type { UpdateStatus } from "./update";

test.each<[UpdateStatus, string]>([
  [{ state: "checking", kind: "package" }, "Checking for a new version…"],
  [{ state: "current", kind: "package" }, "This is the latest version."],
  [{ state: "downloading", kind: "windows", version: "2.1.0" }, "Downloading 2.1.0…"],
  [
    { state: "ready", kind: "windows", version: "2.1.0" },
    "Version 2.1.0 is downloaded. Restart installs it and opens Quillpost again.",
  ],
  [{ state: "ready", kind: "mac", version: "2.1.0" }, "Version 2.1.0 is installed and starts when Quillpost restarts."],
  [{ state: "available", kind: "package", version: "2.1.0" }, "Version 2.1.0 is out. Install the new .deb over this one."],
  [{ state: "error", kind: "package", error: "timed out" }, "The last check failed: timed out."],
  [{ state: "error", kind: "package", error: null }, "The last check failed: no reason given."],
  [{ state: "idle", kind: "dev" }, "Development builds skip update checks."],
  [
    { state: "idle", kind: "package" },
    "Quillpost checks every hour and links to new versions; a .deb install cannot replace itself.",
  ],
  [
    { state: "idle", kind: "windows" },
    "Quillpost checks every hour and installs new versions in place; each runs after a restart.",
  ],
])("%j reads %j", (status, text) => {
  expect(updateStateText(status)).toBe(text);
});

test.each<[UpdateStatus, string]>([
  [{ state: "ready", kind: "windows" }, "restart"],
  [{ state: "available", kind: "package", downloadUrl: "https://example.com/q.deb" }, "download"],
  // A newer version without a link to it can still be checked for again.
  [{ state: "available", kind: "package", downloadUrl: null }, "check"],
  [{ state: "idle", kind: "package" }, "check"],
  [{ state: "idle", kind: "dev" }, "none"],
])("%j offers %s", (status, action) => {
  expect(updateAction(status)).toBe(action);
});
