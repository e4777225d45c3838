// The thread's tags under its subject, with removing and adding by name.
import { useState } from "react";
import { Plus, Tag as TagIcon, X } from "lucide-react";

export interface ReaderTag {
  id: string;
  name: string;
}

export interface TagsRowProps {
  tags: ReaderTag[];
  allTags?: ReaderTag[];
  onAddTag?: (name: string) => void;
  onUntag?: (tagId: string) => void;
}

export function TagsRow({ tags, allTags = [], onAddTag, onUntag }: TagsRowProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const close = () => {
    setEditing(false);
    setText("");
  };
  return (
    <div className="flex flex-wrap items-center gap-1.5 px-6 pb-2">
      {tags.map((tag) => (
        <span key={tag.id} className="flex items-center gap-1 rounded-full bg-hover px-2 py-0.5 text-xs text-ink">
          <TagIcon size={12} aria-hidden />
          <span className="max-w-[180px] truncate">{tag.name}</span>
          {onUntag && (
            <button
              type="button"
              title={`Remove tag "${tag.name}"`}
              aria-label={`Remove tag "${tag.name}"`}
              onClick={() => onUntag(tag.id)}
              className="text-muted hover:text-ink"
            >
              <X size={12} aria-hidden />
            </button>
          )}
        </span>
      ))}
      {onAddTag &&
        (editing ? (
          <>
            <input
              autoFocus
              className="field h-6 w-36 text-xs"
              placeholder="Tag name"
              aria-label="Tag name"
              list="reader-tag-suggestions"
              value={text}
              onChange={(event) => setText(event.target.value)}
              onBlur={close}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  const name = text.trim();
                  if (name) onAddTag(name);
                  close();
                } else if (event.key === "Escape") {
                  event.preventDefault();
                  event.stopPropagation();
                  event.nativeEvent.stopImmediatePropagation();
                  close();
                }
              }}
            />
            <datalist id="reader-tag-suggestions">
              {allTags.map((tag) => (
                <option key={tag.id} value={tag.name} />
              ))}
            </datalist>
          </>
        ) : (
          <button
            type="button"
            title="Add a tag"
            onClick={() => setEditing(true)}
            className="flex items-center gap-1 rounded-full px-2 py-0.5 text-xs text-muted hover:bg-hover hover:text-ink"
          >
            <Plus size={12} aria-hidden />
            Add tag
          </button>
        ))}
    </div>
  );
}
