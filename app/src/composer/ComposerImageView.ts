// Pictures in the composer follow the reader's privacy rules (trackers,
// relay, remote images) for what is shown; the node keeps its source, so
// drafts and sent mail carry the original picture.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { NodeView } from "@tiptap/pm/view";
import { blockTrackersEnabled, imageRelayEnabled, remoteImagesAllowed } from "../reader/privacyPrefs";
import { relayImageSrc, relayState } from "../reader/relay";
import { isHiddenImage, trackerName } from "../reader/trackers";

export const notLoadedTitle = "Not loaded, so the sender doesn't see your IP address";
const webSource = /^https?:/i;

export function shownImageSrc(src: string, img: Element): string | null {
  if (blockTrackersEnabled() && webSource.test(src.trim()) && (trackerName(src.trim()) !== null || isHiddenImage(img))) {
    return null;
  }
  return relayImageSrc(src, relayState(imageRelayEnabled()), remoteImagesAllowed());
}

export class ComposerImageView implements NodeView {
  dom: HTMLImageElement;
  private node: PMNode;

  constructor(node: PMNode) {
    this.node = node;
    this.dom = document.createElement("img");
    this.apply();
  }

  private apply(): void {
    const img = this.dom;
    for (const name of ["alt", "title", "width", "height"]) {
      const value = this.node.attrs[name];
      if (value === null || value === undefined || value === "") img.removeAttribute(name);
      else img.setAttribute(name, String(value));
    }
    img.setAttribute("style", "max-width:100%;height:auto");
    const src = typeof this.node.attrs.src === "string" ? this.node.attrs.src : "";
    const shown = shownImageSrc(src, img);
    if (shown === null) {
      img.removeAttribute("src");
      img.title = notLoadedTitle;
    } else {
      img.setAttribute("src", shown);
    }
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.apply();
    return true;
  }
}
