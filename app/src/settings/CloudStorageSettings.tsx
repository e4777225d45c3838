// The card of cloud drives that files too big to attach are shared from:
// the connected ones, and buttons to connect Google Drive or OneDrive.
import { useCallback, useEffect, useState } from "react";
import { Plus } from "lucide-react";
import { sidecar } from "../core/sidecar";
import { Card, ErrorLine, Row, SmallButton } from "./blocks";
import { StatusDot } from "./StatusDot";

export type CloudKind = "drive" | "onedrive";

export interface CloudStorage {
  id: number;
  cloud: string;
  email: string;
}

export const driveName = (cloud: string) => (cloud === "drive" ? "Google Drive" : "OneDrive");

const waitingText: Record<CloudKind, string> = {
  drive: "Waiting for Google…",
  onedrive: "Waiting for Microsoft…",
};

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function CloudStorageSettings() {
  const [storage, setStorage] = useState<readonly CloudStorage[]>([]);
  const [connecting, setConnecting] = useState<CloudKind | null>(null);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      const answer = await sidecar.call<{ storage?: CloudStorage[] }>("files.clouds");
      if (Array.isArray(answer?.storage)) setStorage(answer.storage);
    } catch {
      // The list stays as it was; the next change reads it again.
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const connect = async (cloud: CloudKind) => {
    setConnecting(cloud);
    setError(null);
    try {
      await sidecar.call("files.connectStorage", { cloud });
      await reload();
    } catch (err) {
      setError(messageOf(err));
    } finally {
      setConnecting(null);
    }
  };

  const disconnect = async (id: number) => {
    try {
      await sidecar.call("files.disconnectStorage", { id });
      await reload();
    } catch (err) {
      setError(messageOf(err));
    }
  };

  const button = (cloud: CloudKind) => (
    <SmallButton onClick={() => void connect(cloud)} disabled={connecting !== null}>
      <Plus aria-hidden size={14} />
      {connecting === cloud ? waitingText[cloud] : driveName(cloud)}
    </SmallButton>
  );

  return (
    <Card>
      {storage.map((s) => (
        <Row
          key={`${s.cloud}:${s.id}`}
          label={driveName(s.cloud)}
          help={`${s.email} · Files too big to attach go here, and the message gets a link.`}
          control={<StatusDot tone="accent" text="Connected" />}
          remove={{ label: `Disconnect ${driveName(s.cloud)} (${s.email})`, onClick: () => void disconnect(s.id) }}
        />
      ))}
      <ErrorLine error={error} />
      <Row
        label="Connect storage"
        help="Works with any Google or Microsoft account. In Drive, Quillpost sees only the files it uploads; in OneDrive, all of them."
        control={
          <>
            {button("drive")}
            {button("onedrive")}
          </>
        }
      />
    </Card>
  );
}
