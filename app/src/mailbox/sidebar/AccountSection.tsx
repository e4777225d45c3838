// One account's section of the rail: its header, its Inbox and system folders
// when there are several accounts, and its folder tree with inline rename and
// the new-folder field.
import type { DragEvent, MouseEvent } from "react";
import { ChevronDown, Plus } from "lucide-react";
import { InlineNameInput } from "./InlineNameInput";
import { RailButton } from "./RailButton";
import { railProps, type AccountSection as Section, type FolderEntry } from "./sidebarModel";
import type { View } from "../views";

export interface FolderDropProps {
  onDragOver?: (event: DragEvent) => void;
  onDragLeave?: (event: DragEvent) => void;
  onDrop?: (event: DragEvent) => void;
  dropActive?: boolean;
}

export interface AccountSectionProps {
  section: Section;
  onToggleHidden: () => void;
  onNewFolder: () => void;
  onOpen: (view: View) => void;
  onToggleFold: (entry: FolderEntry) => void;
  onFolderMenu: (event: MouseEvent, entry: FolderEntry) => void;
  folderDrop: (folderId: string, accountId: number) => FolderDropProps;
  // The folder being renamed.
  renaming: { id: string; onSubmit: (name: string) => Promise<void>; onCancel: () => void } | null;
  // The new-folder field, when open for this account.
  newFolder: { onSubmit: (name: string) => Promise<void>; onCancel: () => void } | null;
  headerHandle: object;
}

export function AccountSectionView(props: AccountSectionProps) {
  const { section } = props;
  const { account, hidden } = section;
  const address = account.pseudo ? "Folders" : account.email;
  return (
    <>
      <div className="group flex items-center pr-1" {...props.headerHandle}>
        <button
          type="button"
          className="flex h-6 min-w-0 flex-1 items-center gap-1 rounded px-2 text-micro font-semibold tracking-wider text-muted uppercase hover:text-ink"
          title={`${address}: ${hidden ? "show" : "hide"} folders`}
          aria-expanded={!hidden}
          onClick={props.onToggleHidden}
        >
          <ChevronDown size={11} aria-hidden className={`shrink-0 transition-transform ${hidden ? "-rotate-90" : ""}`} />
          <span className="truncate">{account.name}</span>
          {hidden && section.hiddenCount > 0 && (
            <span className="ml-auto font-normal tabular-nums" title={`${section.hiddenCount} unread in folders`}>
              {section.hiddenCount}
            </span>
          )}
        </button>
        <button
          type="button"
          className="flex size-5 shrink-0 items-center justify-center rounded text-muted opacity-0 group-hover:opacity-100 hover:bg-hover hover:text-ink focus-visible:opacity-100"
          title="New folder"
          aria-label="New folder"
          onClick={props.onNewFolder}
        >
          <Plus size={13} aria-hidden />
        </button>
      </div>
      {!hidden && (
        <div className="flex flex-col gap-px">
          {section.inbox && <RailButton {...railProps(section.inbox)} onClick={() => props.onOpen(section.inbox!.view)} />}
          {section.system.map((entry) => (
            <RailButton key={entry.key} {...railProps(entry)} onClick={() => props.onOpen(entry.view)} />
          ))}
          {section.folders.map((entry) =>
            props.renaming?.id === entry.row.folder.id ? (
              <InlineNameInput
                key={entry.key}
                label="Folder name"
                initial={entry.row.leaf}
                indent={12 + 16 * entry.row.depth}
                onSubmit={props.renaming.onSubmit}
                onCancel={props.renaming.onCancel}
              />
            ) : (
              <RailButton
                key={entry.key}
                {...railProps(entry)}
                depth={entry.row.depth}
                fold={entry.row.hasChildren ? { folded: entry.folded, onToggle: () => props.onToggleFold(entry) } : undefined}
                onClick={() => props.onOpen(entry.view)}
                onContextMenu={(event) => props.onFolderMenu(event, entry)}
                {...props.folderDrop(entry.row.folder.id, entry.row.folder.accountId)}
              />
            ),
          )}
          {props.newFolder && (
            <InlineNameInput label="New folder" placeholder="Folder name" onSubmit={props.newFolder.onSubmit} onCancel={props.newFolder.onCancel} />
          )}
        </div>
      )}
    </>
  );
}
