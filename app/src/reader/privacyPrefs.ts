// The reader's four privacy switches, each on unless "0" is stored.
import { blockTrackersStore, cleanLinksStore, imageRelayStore, loadRemoteImagesStore } from "../core/preferences";

export const remoteImagesAllowed = (): boolean => loadRemoteImagesStore.get();
export const setRemoteImages = (on: boolean): void => loadRemoteImagesStore.set(on);
export const toggleRemoteImages = (): void => loadRemoteImagesStore.set(!loadRemoteImagesStore.get());
export const useRemoteImages = (): boolean => loadRemoteImagesStore.use();

export const imageRelayEnabled = (): boolean => imageRelayStore.get();
export const setImageRelay = (on: boolean): void => imageRelayStore.set(on);
export const useImageRelay = (): boolean => imageRelayStore.use();

export const blockTrackersEnabled = (): boolean => blockTrackersStore.get();
export const setBlockTrackers = (on: boolean): void => blockTrackersStore.set(on);
export const useBlockTrackers = (): boolean => blockTrackersStore.use();

export const cleanLinksEnabled = (): boolean => cleanLinksStore.get();
export const setCleanLinks = (on: boolean): void => cleanLinksStore.set(on);
export const useCleanLinks = (): boolean => cleanLinksStore.use();
