// Text typed or pasted at the very start of a paragraph that begins with a
// link is not linked. The link mark stays inclusive while autolink is on, so
// without this the link would swallow whatever is put in front of it.
import { Extension } from "@tiptap/core";
import { Fragment, type MarkType, type Node as PMNode, Slice } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";

function linkAtBlockStart(state: EditorState): MarkType | null {
  const link = state.schema.marks.link;
  const { selection } = state;
  if (!link || !selection.empty || selection.$from.parentOffset !== 0) return null;
  return link.isInSet(selection.$from.marks()) ? link : null;
}

export function withoutMark(fragment: Fragment, type: MarkType): Fragment {
  const nodes: PMNode[] = [];
  fragment.forEach((node) => {
    const marks = type.removeFromSet(node.marks);
    nodes.push(node.isText ? node.mark(marks) : node.copy(withoutMark(node.content, type)).mark(marks));
  });
  return Fragment.fromArray(nodes);
}

export const linkStartKey = new PluginKey("linkStart");

export const linkStart = Extension.create({
  name: "linkStart",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: linkStartKey,
        appendTransaction(_transactions, _old, state) {
          if (state.storedMarks) return null;
          const link = linkAtBlockStart(state);
          if (!link) return null;
          return state.tr.setStoredMarks(link.removeFromSet(state.selection.$from.marks()));
        },
        props: {
          transformPasted(slice, view, plain) {
            if (!plain) return slice;
            const link = linkAtBlockStart(view.state);
            if (!link) return slice;
            return new Slice(withoutMark(slice.content, link), slice.openStart, slice.openEnd);
          },
        },
      }),
    ];
  },
});
