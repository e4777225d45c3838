// What the screen lists besides threads: folders, categories, smart folders,
// tags and accounts, and the AI switches. Each answer replaces a whole list.
import { aiFeaturesOff, type AccountInfo, type AiSwitches, type Category, type Folder, type SmartFolder, type Tag } from "../api";
import { Store } from "./store";

export interface PlacesState {
  folders: readonly Folder[];
  categories: readonly Category[];
  smartFolders: readonly SmartFolder[];
  tags: readonly Tag[];
  // Changed only with the shown list (`Mailbox.changeThreads`): the account filter reads it.
  accounts: readonly AccountInfo[];
  ai: AiSwitches;
  // The first `ai.status` has answered; later changes of `sort` reload the lists.
  aiKnown: boolean;
}

export const initialPlaces = (): PlacesState => ({
  folders: [],
  categories: [],
  smartFolders: [],
  tags: [],
  accounts: [],
  ai: aiFeaturesOff,
  aiKnown: false,
});

export type PlacesPatch = Partial<Omit<PlacesState, "accounts">>;

export class PlacesStore extends Store<PlacesState> {
  constructor() {
    super(initialPlaces());
  }

  override patch(patch: PlacesPatch): void {
    super.patch(patch);
  }
}
