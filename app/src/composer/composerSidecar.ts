// The composer's sidecar calls.
import { sidecar } from "../core/sidecar";

// The answer of files.shareStart: an upload, or the storage to connect first.
export type ShareUpload = { uploadId: string; cloud: string } | { connect: unknown };

export type CloudId = "drive" | "onedrive";

export function shareStart(params: { accountId: number; filename: string; mimeType: string; size: number }): Promise<ShareUpload> {
  return sidecar.call<ShareUpload>("files.shareStart", params);
}

export function shareChunk(params: { uploadId: string; offset: number; data: string }): Promise<unknown> {
  return sidecar.call("files.shareChunk", params);
}

export function shareFinish(uploadId: string): Promise<{ url: string; cloud: string }> {
  return sidecar.call<{ url: string; cloud: string }>("files.shareFinish", { uploadId });
}

// The sidecar runs the drive's consent page; answers once it is connected.
// A drive serves every account, so no account is named.
export function connectStorage(cloud: CloudId): Promise<unknown> {
  return sidecar.call("files.connectStorage", { cloud });
}
