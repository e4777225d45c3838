// The rail's content: Compose, Arrivals and the Inbox, the sections in the
// user's order (mail, views, one per account), and Calendar and Settings at
// the bottom. It folds and moves sections, edits folders, categories and
// smart folders, and takes threads dropped on folders.
import { memo, useEffect, useRef, useState, type DragEvent, type MouseEvent } from "react";
import { CalendarDays, Settings as SettingsIcon, SquarePen } from "lucide-react";
import { ContextMenu, type ContextMenuItem } from "../../core/ContextMenu";
import { dragRegion } from "../../core/dragRegion";
import { shortcutHint, useKeymapVersion } from "../../core/keymap";
import {
  collapsedFoldersStore,
  collapsedSectionsStore,
  foldedFoldersStore,
  sectionOrderStore,
} from "../../core/preferences";
import type { PromptConfig } from "../../core/PromptDialog";
import type { Category, Folder, SmartFolder } from "../api";
import type { Mailbox } from "../model/Mailbox";
import type { View } from "../views";
import { AccountSectionView, type FolderDropProps } from "./AccountSection";
import { IconPicker } from "./IconPicker";
import { RailButton } from "./RailButton";
import { useRailCompact } from "./railCompact";
import { SectionFrame, sectionHandle, useSectionDrag } from "./SectionFrame";
import {
  createFolderNamed,
  createViewFromForm,
  deleteCategoryNow,
  deleteFolderNow,
  deleteSmartFolderNow,
  renameFolderLeaf,
  renameSmartFolderTo,
  setViewIcon,
} from "./sidebarEdits";
import { droppedSectionOrder, railProps, type FolderEntry, type SidebarModel } from "./sidebarModel";
import { SidebarSectionHeader } from "./SidebarSectionHeader";
import { randomSmartFolderExample } from "./smartFolderExamples";
import { ViewsSection, type NewViewForm } from "./ViewsSection";
import { useScreenLayer } from "../keys/screenLayers";

// The sidebar's context menu: a custom category ("view"), a smart folder or a folder.
type MenuTarget =
  | { kind: "view"; x: number; y: number; category: Category }
  | { kind: "smart"; x: number; y: number; smart: SmartFolder }
  | { kind: "folder"; x: number; y: number; folder: Folder; leaf: string };

interface PickerState {
  at: { x: number; y: number };
  kind: "smart" | "category";
  id: string;
  icon: string;
}

type Renaming = { kind: "folder"; id: string; section: string } | { kind: "smart"; id: string };

export interface SidebarProps {
  box: Mailbox;
  model: SidebarModel;
  canSend: boolean;
  aiSort: boolean;
  // Sets the rail to full before a form opens in it.
  expandRail: () => void;
  onOpen: (view: View) => void;
  onCompose: () => void;
  onPrompt: (config: PromptConfig) => void;
  onOpenCalendar?: () => void;
  onToggleSettings?: () => void;
  settingsOpen?: boolean;
  // Threads being dragged from the list, and where they may be dropped.
  draggedThreads?: readonly string[];
  onDropOnFolder?: (folderId: string, accountId: number) => void;
  onDropOnArrivals?: () => void;
  // A folder takes the dragged threads only when they all belong to its account.
  folderAcceptsDrop?: (accountId: number) => boolean;
  // Arrivals takes dropped threads only while a folder view is shown.
  arrivalsAcceptsDrop?: boolean;
  // Each new value opens the new-folder field for that account (the palette's "New folder").
  newFolderRequest?: { accountId: number; at: number } | null;
  // Each new value opens the new-view form.
  newViewRequest?: number;
  onCategoryCreated?: (category: { id: string; name: string }) => void;
}

function toggled<T>(list: readonly T[], item: T): T[] {
  return list.includes(item) ? list.filter((x) => x !== item) : [...list, item];
}

// Memoised: the screen renders on every selection change, the rail seldom needs to.
export const Sidebar = memo(function Sidebar(props: SidebarProps) {
  const { box, model } = props;
  // Hints follow every rebinding.
  useKeymapVersion();
  const compact = useRailCompact();
  const collapsedSections = collapsedSectionsStore.use();
  const collapsedFolders = collapsedFoldersStore.use();

  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const [picker, setPicker] = useState<PickerState | null>(null);
  useScreenLayer("sidebarMenu", menu ? () => setMenu(null) : null);
  useScreenLayer("iconPicker", picker ? () => setPicker(null) : null);
  const [renaming, setRenaming] = useState<Renaming | null>(null);
  const [newFolderFor, setNewFolderFor] = useState<number | null>(null);
  const [form, setForm] = useState<NewViewForm | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const formBusy = useRef(false);

  const drag = useSectionDrag((dragged, target) => {
    sectionOrderStore.set(droppedSectionOrder(model.order, sectionOrderStore.get(), dragged, target.key, target.after));
  });

  const toggleSection = (key: string) => collapsedSectionsStore.set(toggled(collapsedSectionsStore.get(), key));

  const openNewFolder = (accountId: number) => {
    collapsedFoldersStore.set(collapsedFoldersStore.get().filter((id) => id !== accountId));
    setNewFolderFor(accountId);
  };
  const openForm = () => {
    props.expandRail();
    collapsedSectionsStore.set(collapsedSectionsStore.get().filter((key) => key !== "views"));
    setForm({ name: "", description: "", icon: "tag", example: randomSmartFolderExample() });
  };

  const lastFolderRequest = useRef(props.newFolderRequest?.at);
  useEffect(() => {
    const request = props.newFolderRequest;
    if (!request || request.at === lastFolderRequest.current) return;
    lastFolderRequest.current = request.at;
    openNewFolder(request.accountId);
  }, [props.newFolderRequest]);
  const lastViewRequest = useRef(props.newViewRequest);
  useEffect(() => {
    if (props.newViewRequest === undefined || props.newViewRequest === lastViewRequest.current) return;
    lastViewRequest.current = props.newViewRequest;
    openForm();
  }, [props.newViewRequest]);

  const submitForm = () => {
    if (!form || formBusy.current) return;
    formBusy.current = true;
    void createViewFromForm(box, form, props.onCategoryCreated).then(() => {
      formBusy.current = false;
      setForm(null);
    });
  };

  const dragging = (props.draggedThreads?.length ?? 0) > 0;
  const dropOn = (target: string, onDrop: (() => void) | undefined, accepts = true): FolderDropProps => {
    if (!dragging || !onDrop || !accepts) return {};
    return {
      dropActive: dropTarget === target,
      onDragOver: (event: DragEvent) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
        if (dropTarget !== target) setDropTarget(target);
      },
      onDragLeave: (event: DragEvent) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDropTarget(null);
      },
      onDrop: (event: DragEvent) => {
        event.preventDefault();
        setDropTarget(null);
        onDrop();
      },
    };
  };
  useEffect(() => {
    if (!dragging) setDropTarget(null);
  }, [dragging]);

  const openMenu = (event: MouseEvent, target: MenuTarget) => {
    event.preventDefault();
    setMenu(target);
  };

  const menuItems = (target: MenuTarget): ContextMenuItem[] => {
    const at = { x: target.x, y: target.y };
    const sectionOf = (folder: Folder) =>
      model.accounts.find((s) => s.folders.some((f) => f.row.folder === folder))?.key ?? "";
    switch (target.kind) {
      case "view":
        return [
          { label: "Change icon", onClick: () => setPicker({ at, kind: "category", id: target.category.id, icon: target.category.icon || "tag" }) },
          { label: "Delete", onClick: () => void deleteCategoryNow(box, target.category) },
        ];
      case "smart":
        return [
          { label: "Change icon", onClick: () => setPicker({ at, kind: "smart", id: target.smart.id, icon: target.smart.icon || "tag" }) },
          { label: "Rename", onClick: () => setRenaming({ kind: "smart", id: target.smart.id }) },
          {
            label: "Delete",
            onClick: () =>
              props.onPrompt({
                title: `Delete "${target.smart.name}"?`,
                description: "Quillpost forgets this view. Your mail stays where it is.",
                confirmLabel: "Delete",
                danger: true,
                onConfirm: () => void deleteSmartFolderNow(box, target.smart),
              }),
          },
        ];
      case "folder":
        return [
          { label: "Rename", onClick: () => setRenaming({ kind: "folder", id: target.folder.id, section: sectionOf(target.folder) }) },
          {
            label: "Delete",
            onClick: () =>
              props.onPrompt({
                title: `Delete "${target.leaf}"?`,
                description: "The folder is removed from Gmail and taken off every message it was on. The messages themselves stay.",
                confirmLabel: "Delete",
                danger: true,
                onConfirm: () => void deleteFolderNow(box, target.folder),
              }),
          },
        ];
    }
  };

  const closeRename = () => setRenaming(null);
  const smartRenaming =
    renaming?.kind === "smart"
      ? {
          id: renaming.id,
          onSubmit: async (name: string) => {
            const smart = box.places.getState().smartFolders.find((f) => f.id === renaming.id);
            if (smart) await renameSmartFolderTo(box, smart, name);
            closeRename();
          },
          onCancel: closeRename,
        }
      : null;
  const folderRenaming = (sectionKey: string) =>
    renaming?.kind === "folder" && renaming.section === sectionKey
      ? {
          id: renaming.id,
          onSubmit: async (name: string) => {
            const section = model.accounts.find((s) => s.key === sectionKey);
            const entry = section?.folders.find((f) => f.row.folder.id === renaming.id);
            if (entry) await renameFolderLeaf(box, entry.row.folder, entry.row.leaf, name);
            closeRename();
          },
          onCancel: closeRename,
        }
      : null;

  const sections = model.order.map((key) => {
    const handle = sectionHandle(drag, key, !compact);
    if (key === "mail") {
      const folded = collapsedSections.includes("mail");
      return (
        <SectionFrame key={key} sectionKey={key} drag={drag} movable={!compact}>
          {compact ? (
            <div className="mx-3 mb-2 h-px bg-line" aria-hidden />
          ) : (
            <div className="flex items-center pr-1" {...handle}>
              <SidebarSectionHeader label="Mail" folded={folded} onToggle={() => toggleSection("mail")} />
            </div>
          )}
          {(compact || !folded) && (
            <div className="flex flex-col gap-px">
              {model.mail.map((entry) => (
                <RailButton key={entry.key} {...railProps(entry)} onClick={() => props.onOpen(entry.view)} />
              ))}
            </div>
          )}
        </SectionFrame>
      );
    }
    if (key === "views") {
      return (
        <SectionFrame key={key} sectionKey={key} drag={drag} movable={!compact}>
          <ViewsSection
            model={model.views}
            aiSort={props.aiSort}
            folded={collapsedSections.includes("views")}
            onToggleFold={() => toggleSection("views")}
            onOpen={props.onOpen}
            onDeleteCategory={(entry) => entry.custom && void deleteCategoryNow(box, entry.custom)}
            onCategoryMenu={(event, entry) => entry.custom && openMenu(event, { kind: "view", x: event.clientX, y: event.clientY, category: entry.custom })}
            onSmartMenu={(event, entry) => openMenu(event, { kind: "smart", x: event.clientX, y: event.clientY, smart: entry.smart })}
            renaming={smartRenaming}
            form={form}
            onOpenForm={openForm}
            onFormChange={setForm}
            onFormSubmit={submitForm}
            onFormClose={() => setForm(null)}
            headerHandle={handle}
          />
        </SectionFrame>
      );
    }
    // Account sections are left out of the compact rail.
    const section = model.accounts.find((s) => s.key === key);
    if (!section || compact) return null;
    const accountId = section.account.id;
    return (
      <SectionFrame key={key} sectionKey={key} drag={drag} movable>
        <AccountSectionView
          section={section}
          onToggleHidden={() => collapsedFoldersStore.set(toggled(collapsedFoldersStore.get(), accountId))}
          onNewFolder={() => openNewFolder(accountId)}
          onOpen={props.onOpen}
          onToggleFold={(entry: FolderEntry) => foldedFoldersStore.set(toggled(foldedFoldersStore.get(), entry.foldKey))}
          onFolderMenu={(event, entry) =>
            openMenu(event, { kind: "folder", x: event.clientX, y: event.clientY, folder: entry.row.folder, leaf: entry.row.leaf })
          }
          folderDrop={(folderId, folderAccount) =>
            dropOn(
              `${folderAccount}:${folderId}`,
              props.onDropOnFolder && (() => props.onDropOnFolder!(folderId, folderAccount)),
              props.folderAcceptsDrop?.(folderAccount) ?? true,
            )
          }
          renaming={folderRenaming(key)}
          newFolder={
            newFolderFor === accountId && !collapsedFolders.includes(accountId)
              ? {
                  onSubmit: async (name: string) => {
                    await createFolderNamed(box, name, section.account.pseudo && accountId === 0 ? undefined : accountId);
                    setNewFolderFor(null);
                  },
                  onCancel: () => setNewFolderFor(null),
                }
              : null
          }
          headerHandle={handle}
        />
      </SectionFrame>
    );
  });

  const [arrivals, inbox] = model.top;
  const calendarHint = shortcutHint("weekView");
  const settingsHint = shortcutHint("settings");
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div {...dragRegion} className="h-[58px] shrink-0" />
      <div className={`min-h-0 flex-1 overflow-x-hidden overflow-y-auto pb-4 ${compact ? "px-1.5" : "px-2"}`}>
        <div className="flex flex-col gap-px">
          {props.canSend && (
            <RailButton label="Compose" icon={SquarePen} iconClass="text-accent" onClick={props.onCompose} />
          )}
          {arrivals && (
            <RailButton
              {...railProps(arrivals)}
              onClick={() => props.onOpen(arrivals.view)}
              {...dropOn("inbox", props.onDropOnArrivals, props.arrivalsAcceptsDrop)}
            />
          )}
          {inbox && <RailButton {...railProps(inbox)} onClick={() => props.onOpen(inbox.view)} />}
        </div>
        {sections}
      </div>
      {(props.onOpenCalendar || props.onToggleSettings) && (
        <div className={`flex shrink-0 flex-col gap-px border-t border-line py-2 ${compact ? "px-1.5" : "px-2"}`}>
          {props.onOpenCalendar && (
            <RailButton
              label="Calendar"
              icon={CalendarDays}
              title={calendarHint ? `Calendar (${calendarHint})` : "Calendar"}
              onClick={props.onOpenCalendar}
            />
          )}
          {props.onToggleSettings && (
            <RailButton
              label="Settings"
              icon={SettingsIcon}
              active={props.settingsOpen}
              title={settingsHint ? `Settings (${settingsHint})` : "Settings"}
              onClick={props.onToggleSettings}
            />
          )}
        </div>
      )}
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menuItems(menu)} onClose={() => setMenu(null)} />}
      {picker && (
        <IconPicker
          value={picker.icon}
          at={picker.at}
          onPick={(icon) => {
            setPicker({ ...picker, icon });
            void setViewIcon(box, picker.kind, picker.id, icon);
          }}
          onClose={() => setPicker(null)}
        />
      )}
    </div>
  );
});
