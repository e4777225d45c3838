// The composer's sidecar calls.
import { authStatus, type AccountInfo } from "../core/sidecar";

// The accounts, each with the signature that applies to it.
export async function composerAccounts(): Promise<AccountInfo[]> {
  const status = await authStatus();
  return status.accounts ?? [];
}
