// The calendar's requests to the sidecar.
import { sidecar } from "../core/sidecar";
import type { InviteAnswer } from "./invitation";

export interface InviteResponse {
  threadId: string;
  messageId: string;
  response: InviteAnswer;
  note?: string;
}

export function respondToInvite(params: InviteResponse): Promise<unknown> {
  return sidecar.call("invite.respond", params);
}
