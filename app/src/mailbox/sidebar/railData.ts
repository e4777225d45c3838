// What the rail, the header's switch menu and the split strip read: the inbox
// cache once the first rows have painted, the sidebar's places with the stored
// folds and order, and the split views.
import { useEffect, useMemo, useState } from "react";
import { collapsedFoldersStore, foldedFoldersStore, sectionOrderStore } from "../../core/preferences";
import { accountFilterInForce } from "../filters";
import type { CountsState } from "../model/countsStore";
import type { ListState } from "../model/listState";
import type { PlacesState } from "../model/placesStore";
import { inboxSplits } from "../splits";
import { sidebarModel } from "./sidebarModel";

// The inbox cache as the rail and the split strip take it: the first list
// reaches them once its rows have painted, so that frame holds the rows alone.
export function useRailInboxCache(inboxCache: ListState["inboxCache"]): ListState["inboxCache"] {
  const [caughtUp, setCaughtUp] = useState(false);
  const arrived = inboxCache !== null;
  useEffect(() => {
    if (!arrived || caughtUp) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setCaughtUp(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [arrived, caughtUp]);
  return caughtUp ? inboxCache : null;
}

export function useSidebarModel(list: ListState, places: PlacesState, counts: CountsState, inboxCache: ListState["inboxCache"]) {
  const sectionOrder = sectionOrderStore.use();
  const folded = foldedFoldersStore.use();
  const collapsed = collapsedFoldersStore.use();
  return useMemo(
    () =>
      sidebarModel({
        view: list.view,
        inboxCache,
        folders: places.folders,
        categories: places.categories,
        smartFolders: places.smartFolders,
        accounts: places.accounts,
        folderCounts: counts.folderCounts,
        snoozedCount: counts.snoozedCount,
        aiSort: places.ai.sort,
        accountFilter: accountFilterInForce(list.flags.accountFilter, places.accounts),
        sectionOrder,
        foldedFolders: new Set(folded),
        collapsedFolders: new Set(collapsed),
      }),
    [list.view, inboxCache, places, counts, list.flags.accountFilter, sectionOrder, folded, collapsed],
  );
}

export function useInboxSplits(list: ListState, places: PlacesState, inboxCache: ListState["inboxCache"]) {
  return useMemo(
    () =>
      inboxSplits({
        view: list.view,
        inboxCache: inboxCache ?? [],
        categories: places.categories,
        aiSort: places.ai.sort,
        accountFilter: accountFilterInForce(list.flags.accountFilter, places.accounts),
        unreadOnly: list.flags.unreadOnly,
      }),
    [list.view, inboxCache, places.categories, places.ai.sort, list.flags, places.accounts],
  );
}
