// What the account may do: the rights the screen was mounted with, which the
// permission banner's Reconnect can only widen.
import { useCallback, useState } from "react";

export function useRights(props: { canModify: boolean; canSend: boolean }) {
  const [granted, setGranted] = useState(false);
  const grant = useCallback(() => setGranted(true), []);
  return { canModify: props.canModify || granted, canSend: props.canSend || granted, grant };
}
