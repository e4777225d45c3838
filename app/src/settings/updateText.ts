// What the version row says about the update checker's state.
import type { UpdateStatus } from "./update";

export function updateStateText(status: UpdateStatus): string {
  const v = status.version ?? "";
  switch (status.state) {
    case "checking":
      return "Checking for a new version…";
    case "current":
      return "This is the latest version.";
    case "downloading":
      return `Downloading ${v}…`;
    case "ready":
      return status.kind === "windows"
        ? `Version ${v} is downloaded. Restart installs it and opens Quillpost again.`
        : `Version ${v} is installed and starts when Quillpost restarts.`;
    case "available":
      return `Version ${v} is out. Install the new .deb over this one.`;
    case "error":
      return `The last check failed: ${status.error ?? "no reason given"}.`;
    default:
      if (status.kind === "dev") return "Development builds skip update checks.";
      if (status.kind === "package")
        return "Quillpost checks every hour and links to new versions; a .deb install cannot replace itself.";
      return "Quillpost checks every hour and installs new versions in place; each runs after a restart.";
  }
}

export type UpdateAction = "restart" | "download" | "check" | "none";

// The button that follows "What's new" on the version row.
export function updateAction(status: UpdateStatus): UpdateAction {
  if (status.state === "ready") return "restart";
  if (status.state === "available" && status.downloadUrl) return "download";
  return status.kind === "dev" ? "none" : "check";
}

// The check button waits while a check or a download runs.
export function updateBusy(status: UpdateStatus): boolean {
  return status.state === "checking" || status.state === "downloading";
}
