// What the account may do: the rights the screen was mounted with, which a
// Reconnect can only widen, each as the sidecar grants it.
import { useCallback, useState } from "react";

export function useRights(props: { canModify: boolean; canSend: boolean }) {
  const [granted, setGranted] = useState({ canModify: false, canSend: false });
  const grant = useCallback(
    (rights: { canModify: boolean; canSend: boolean }) =>
      setGranted((g) => ({ canModify: g.canModify || rights.canModify, canSend: g.canSend || rights.canSend })),
    [],
  );
  return { canModify: props.canModify || granted.canModify, canSend: props.canSend || granted.canSend, grant };
}
