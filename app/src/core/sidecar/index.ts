// The sidecar connection: the one client every module talks through.
export { sidecar, SidecarClient, pingIntervalMs, retryDelayMs } from "./client";
export type { SidecarClientOptions, SidecarSocket } from "./client";
export { fetchHandshake, connectTarget, handshakePath } from "./handshake";
export { authStatus } from "./auth";
export type * from "./types";
