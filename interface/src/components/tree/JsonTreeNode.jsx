import { Check, ChevronRight, Copy, Pencil, Trash2 } from 'lucide-preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { copyText } from '../../lib/clipboard.js';
import { saveOrCancel } from '../../lib/keys.js';
import { askYesNo } from '../../lib/questions.js';
import { useTimedValue } from '../../lib/useTimedValue.js';
import { skipUnchanged, useMarkFilter, useTree } from './treeContext.js';
import {
  childrenOf,
  copyTextOf,
  editTextOf,
  formatValue,
  isContainer,
  isMarked,
  keyPathOf,
  removalQuestion,
} from './treeModel.js';

const COPIED_MS = 1500;

const actionClass = 'p-0.5 rounded text-vault-400 animate-fade-in';

// A row's actions are drawn only while the pointer is over the row or the focus is in it:
// a document of thousands of leaves then draws without thousands of buttons.
function useRowActions() {
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  return {
    shown: hovered || focused,
    rowEvents: {
      onMouseEnter: () => setHovered(true),
      onMouseLeave: () => setHovered(false),
      onFocusIn: () => setFocused(true),
      onFocusOut: (event) => {
        if (!event.currentTarget.contains(event.relatedTarget)) setFocused(false);
      },
    },
  };
}

function KeyLabel({ keyName, keyPath }) {
  const marking = useMarkFilter();
  const lowerPath = useMemo(() => keyPath.toLowerCase(), [keyPath]);
  const marked = isMarked(lowerPath, marking);
  return (
    <span class={`shrink-0 text-[#93c5fd] whitespace-pre${marked ? ' bg-accent/20 rounded px-0.5' : ''}`}>
      {keyName}
    </span>
  );
}

async function confirmRemoval(keyPath, onDelete) {
  if (keyPath === '') return;
  if (await askYesNo(removalQuestion(keyPath))) onDelete(keyPath);
}

function Editor({ initial, onSave, onCancel }) {
  const [text, setText] = useState(initial);
  const field = useRef(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <span class="flex flex-1 min-w-0 items-center gap-1.5">
      <input
        ref={field}
        type="text"
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
        onKeyDown={saveOrCancel(() => onSave(text), onCancel)}
        spellcheck={false}
        aria-label="New value"
        class="flex-1 min-w-0 bg-vault-950 border border-accent rounded px-1.5 py-0.5 text-accent outline-none"
      />
      <button type="button" onClick={() => onSave(text)} class="shrink-0 text-xs text-accent hover:text-accent-light">
        Save
      </button>
      <button type="button" onClick={onCancel} class="shrink-0 text-xs text-vault-400 hover:text-vault-100">
        Esc
      </button>
    </span>
  );
}

function Leaf({ keyName, value, ownPath, depth }) {
  const { editable, onEdit, onDelete, counts, isBare } = useTree();
  const [copied, showCopied] = useTimedValue(false, COPIED_MS);
  const [editing, setEditing] = useState(false);
  const { shown, rowEvents } = useRowActions();
  const { text, colour } = formatValue(value);
  // A whole document that is a bare value has no key path to edit; a key path shared
  // with another member would change that member too.
  const addressable = !(isBare && depth === 0) && counts.leaves.get(ownPath) === 1;
  const canEdit = editable && addressable;
  const canRemove = editable && onDelete && ownPath !== '' && counts.nodes.get(ownPath) === 1;

  const copy = () =>
    copyText(copyTextOf(value)).then(
      () => showCopied(true),
      () => {},
    );
  const save = (typed) => {
    setEditing(false);
    onEdit?.(ownPath, typed);
  };

  return (
    <div
      tabIndex={0}
      {...rowEvents}
      class="group flex items-center gap-1.5 min-w-0 py-0.5 px-1 rounded hover:bg-vault-800/40"
    >
      <span class="w-3 shrink-0" aria-hidden="true" />
      {keyName !== '' && <KeyLabel keyName={keyName} keyPath={ownPath} />}
      {(keyName !== '' || depth > 0) && <span class="shrink-0 -ml-1 text-vault-500">:</span>}
      {editing ? (
        <Editor initial={editTextOf(value)} onSave={save} onCancel={() => setEditing(false)} />
      ) : (
        <>
          <span class={`min-w-0 truncate whitespace-pre ${colour}`}>{text}</span>
          {shown && (
            <span class="flex shrink-0 items-center gap-1">
              <button type="button" title="Copy value" onClick={copy} class={`${actionClass} hover:text-vault-100`}>
                {copied ? (
                  <Check size={12} class="text-success" aria-hidden="true" />
                ) : (
                  <Copy size={12} aria-hidden="true" />
                )}
              </button>
              {canEdit && (
                <button
                  type="button"
                  title="Edit value"
                  onClick={() => setEditing(true)}
                  class={`${actionClass} hover:text-accent`}
                >
                  <Pencil size={12} aria-hidden="true" />
                </button>
              )}
              {canRemove && (
                <button
                  type="button"
                  title="Delete property"
                  onClick={() => confirmRemoval(ownPath, onDelete)}
                  class={`${actionClass} hover:text-danger`}
                >
                  <Trash2 size={12} aria-hidden="true" />
                </button>
              )}
            </span>
          )}
        </>
      )}
    </div>
  );
}

function Container({ keyName, value, ownPath, depth }) {
  const { editable, onDelete, counts } = useTree();
  const { shown, rowEvents } = useRowActions();
  const [expanded, setExpanded] = useState(depth < 2);
  const children = childrenOf(value);
  const size = Array.isArray(value) ? `[${children.length}]` : `{${children.length}}`;
  const canRemove = editable && onDelete && ownPath !== '' && counts.nodes.get(ownPath) === 1;
  const toggle = () => setExpanded((open) => !open);
  const onKeyDown = (event) => {
    if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      toggle();
    }
  };

  return (
    <>
      <div
        role="button"
        tabIndex={0}
        aria-expanded={expanded}
        onClick={toggle}
        onKeyDown={onKeyDown}
        {...rowEvents}
        class="group flex items-center gap-1.5 min-w-0 py-0.5 px-1 rounded cursor-pointer hover:bg-vault-800/40"
      >
        <ChevronRight
          size={14}
          class={`shrink-0 text-vault-400 transition-transform${expanded ? ' rotate-90' : ''}`}
          aria-hidden="true"
        />
        {keyName !== '' && <KeyLabel keyName={keyName} keyPath={ownPath} />}
        <span class="shrink-0 text-xs text-vault-500">{size}</span>
        {canRemove && shown && (
          <button
            type="button"
            title={`Remove ${keyName || 'node'} and all its children`}
            onClick={(event) => {
              event.stopPropagation();
              confirmRemoval(ownPath, onDelete);
            }}
            class={`${actionClass} ml-auto hover:text-danger`}
          >
            <Trash2 size={12} aria-hidden="true" />
          </button>
        )}
      </div>
      {expanded && (
        <div class="ml-1">
          {children.map(([childKey, childValue]) => (
            <JsonTreeNode key={childKey} keyName={childKey} value={childValue} depth={depth + 1} keyPath={ownPath} />
          ))}
        </div>
      )}
    </>
  );
}

/** One node: `keyPath` is its parent's key path, empty for the root and the root's members. */
export function JsonTreeNode({ keyName, value, depth, keyPath }) {
  this.shouldComponentUpdate = skipUnchanged;
  const ownPath = depth === 0 ? '' : keyPathOf(keyPath, keyName);
  const Body = isContainer(value) ? Container : Leaf;
  return (
    <div class={depth > 0 ? 'json-tree-indent ml-2' : undefined}>
      <Body keyName={keyName} value={value} ownPath={ownPath} depth={depth} />
    </div>
  );
}
