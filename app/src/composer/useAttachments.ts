// The composer's attachments while it is open: adding picked or dropped
// files, removing them, and turning files that are too large into shared
// links uploaded in chunks, with the storage connection that needs.
import { useCallback, useMemo, useRef, useState } from "react";
import { errorText } from "../core/shell";
import {
  attachedTotal,
  attachmentLimit,
  filesToShare,
  readFileBase64,
  shareChunkBytes,
  sharedLinkHtml,
  type OutgoingAttachment,
  type ShareState,
} from "./attachments";
import { connectStorage, shareChunk, shareFinish, shareStart, type CloudId } from "./composerSidecar";
import { isMarkdownFile } from "./MarkdownFileQuestion";

export interface AttachmentsOptions {
  initial: readonly OutgoingAttachment[] | undefined;
  accountId: number | undefined;
  provider: string | undefined;
  // A batch of exactly one Markdown file asks what to do with it.
  onMarkdownFile: (file: File) => void;
  // Appends HTML at the end of the message (the line of a shared link).
  appendHtml: (html: string) => void;
}

export interface AttachmentsModel {
  list: readonly OutgoingAttachment[];
  total: number;
  limit: { bytes: number; name: string };
  over: boolean;
  // A local file stands behind it, so it can be shared.
  canShare: (id: string) => boolean;
  addFiles: (files: readonly File[]) => void;
  // Adds a record read elsewhere (a Markdown file attached as it is).
  append: (attachment: OutgoingAttachment, file: File | null) => void;
  remove: (id: string) => void;
  shareAsLink: (id: string) => void;
  shareLargest: () => void;
  // Files waiting for a storage connection; empty: the bar is hidden.
  connectIds: readonly string[];
  connect: (cloud: CloudId) => void;
  notNow: () => void;
}

export function useAttachments(options: AttachmentsOptions): AttachmentsModel {
  const [list, setList] = useState<readonly OutgoingAttachment[]>(() => options.initial ?? []);
  const [connectIds, setConnectIds] = useState<readonly string[]>([]);
  const listRef = useRef(list);
  const files = useRef(new Map<string, File>());
  // The upload that may still change an attachment; removal or a new try ends the one before.
  const uploads = useRef(new Map<string, number>());
  const uploadSeq = useRef(0);
  const latest = useRef(options);
  latest.current = options;
  const limit = attachmentLimit(options.provider);
  const limitRef = useRef(limit);
  limitRef.current = limit;

  const update = useCallback((change: (list: readonly OutgoingAttachment[]) => readonly OutgoingAttachment[]) => {
    listRef.current = change(listRef.current);
    setList(listRef.current);
  }, []);
  const setShare = useCallback(
    (id: string, share: ShareState | undefined) =>
      update((l) =>
        l.map((a) => {
          if (a.attachmentId !== id) return a;
          const { data: _data, share: _share, ...rest } = a;
          return share ? { ...rest, share } : { ...rest, data: a.data };
        }),
      ),
    [update],
  );

  const shareAsLink = useCallback(
    (id: string) => {
      const attachment = listRef.current.find((a) => a.attachmentId === id);
      const file = files.current.get(id);
      if (!attachment || !file) return;
      const token = ++uploadSeq.current;
      uploads.current.set(id, token);
      const live = () => uploads.current.get(id) === token && listRef.current.some((a) => a.attachmentId === id);
      const { filename, mimeType, size } = attachment;
      setShare(id, { state: "uploading", progress: 0 });
      void (async () => {
        try {
          const accountId = latest.current.accountId ?? 0;
          const start = await shareStart({ accountId, filename, mimeType, size });
          if (!live()) return;
          if ("connect" in start) {
            setShare(id, { state: "needed" });
            setConnectIds((ids) => (ids.includes(id) ? ids : [...ids, id]));
            return;
          }
          for (let offset = 0; offset < size; offset += shareChunkBytes) {
            const data = await readFileBase64(file.slice(offset, offset + shareChunkBytes));
            if (!live()) return;
            await shareChunk({ uploadId: start.uploadId, offset, data });
            if (!live()) return;
            const progress = Math.min(100, Math.round(((offset + shareChunkBytes) / size) * 100));
            setShare(id, { state: "uploading", cloud: start.cloud, progress });
          }
          const done = await shareFinish(start.uploadId);
          if (!live()) return;
          uploads.current.delete(id);
          files.current.delete(id);
          update((l) => l.filter((a) => a.attachmentId !== id));
          latest.current.appendHtml(sharedLinkHtml(done.url, filename, size, done.cloud));
        } catch (err) {
          if (live()) setShare(id, { state: "failed", error: errorText(err) });
        }
      })();
    },
    [setShare, update],
  );

  const addFiles = useCallback(
    (batch: readonly File[]) => {
      if (batch.length === 0) return;
      if (batch.length === 1 && isMarkdownFile(batch[0]!)) {
        latest.current.onMarkdownFile(batch[0]!);
        return;
      }
      const max = limitRef.current.bytes;
      const entries = batch.map((file) => ({
        file,
        record: {
          attachmentId: `local:${crypto.randomUUID()}`,
          filename: file.name,
          mimeType: file.type || "application/octet-stream",
          size: file.size,
        } as OutgoingAttachment,
      }));
      // All of the batch or, when a file cannot be read, none of it.
      Promise.all(
        entries.map(({ file, record }) =>
          file.size > max
            ? Promise.resolve<OutgoingAttachment>({ ...record, share: { state: "needed" } })
            : readFileBase64(file).then((data) => ({ ...record, data })),
        ),
      ).then(
        (records) => {
          for (const { file, record } of entries) files.current.set(record.attachmentId, file);
          update((l) => [...l, ...records]);
        },
        () => {},
      );
    },
    [update],
  );

  const append = useCallback(
    (attachment: OutgoingAttachment, file: File | null) => {
      if (file) files.current.set(attachment.attachmentId, file);
      update((l) => [...l, attachment]);
    },
    [update],
  );

  const remove = useCallback(
    (id: string) => {
      uploads.current.delete(id);
      files.current.delete(id);
      update((l) => l.filter((a) => a.attachmentId !== id));
      setConnectIds((ids) => ids.filter((x) => x !== id));
    },
    [update],
  );

  const shareLargest = useCallback(() => {
    for (const id of filesToShare(listRef.current, (x) => files.current.has(x), limitRef.current.bytes)) shareAsLink(id);
  }, [shareAsLink]);

  const connect = useCallback(
    (cloud: CloudId) => {
      const waiting = [...connectIds];
      setConnectIds([]);
      connectStorage(cloud).then(
        () => {
          for (const id of waiting) shareAsLink(id);
        },
        (err: unknown) => {
          for (const id of waiting) {
            if (listRef.current.some((a) => a.attachmentId === id)) setShare(id, { state: "failed", error: errorText(err) });
          }
        },
      );
    },
    [connectIds, shareAsLink, setShare],
  );

  const total = useMemo(() => attachedTotal(list), [list]);
  return {
    list,
    total,
    limit,
    over: total > limit.bytes,
    canShare: (id) => files.current.has(id),
    addFiles,
    append,
    remove,
    shareAsLink,
    shareLargest,
    connectIds,
    connect,
    notNow: () => setConnectIds([]),
  };
}
