import { Check, ChevronRight, Copy, Pencil, Trash2 } from 'lucide-preact';
import { memo } from 'preact/compat';
import { useEffect, useRef, useState } from 'preact/hooks';
import { copyText } from '../../lib/clipboard.js';
import { saveOrCancel } from '../../lib/keys.js';
import { useShortcut, withShortcut } from '../../lib/shortcuts.js';
import { askYesNo } from '../../lib/questions.js';
import { useTimedValue } from '../../lib/useTimedValue.js';
import { useMarks, useTree } from './treeContext.js';
import { canRemove, copyTextOf, editTextOf, formatValue, keyRemovalQuestion } from './treeModel.js';

const COPIED_MS = 1500;

/** Every row is this high, so that the tree can tell which rows a scroll position shows. */
export const ROW_REM = 1.5;

// One of a row's small icon buttons; `look` adds its colour under the pointer.
function RowAction({ icon: Icon, title, look, tabIndex, onClick, children }) {
  return (
    <button
      type="button"
      title={title}
      tabIndex={tabIndex}
      onClick={onClick}
      class={`p-0.5 rounded text-vault-400 ${look}`}
    >
      {children ?? <Icon size={12} aria-hidden="true" />}
    </button>
  );
}

// A row's actions are in every drawn row and shown while the pointer is over the row or
// the focus is in it, so that what is drawn does not depend on the pointer.
const actionsShown = 'invisible group-hover:visible group-focus-within:visible';

const rowClass = 'group flex items-center gap-1.5 min-w-0 h-6 px-1 rounded hover:bg-vault-800/40';

// A key the filter marked is a highlighted text, as the Search page's hits are.
function KeyLabel({ keyName, keyPath }) {
  const marked = useMarks()?.has(keyPath) ?? false;
  const Label = marked ? 'mark' : 'span';
  return (
    <Label class={`shrink-0 text-tree-key whitespace-pre${marked ? ' bg-accent/20 rounded px-0.5' : ''}`}>
      {keyName}
    </Label>
  );
}

async function confirmRemoval(keyPath, onDelete) {
  if (keyPath === '') return;
  if (await askYesNo(keyRemovalQuestion(keyPath))) onDelete(keyPath);
}

// `focus` is set when the user opened the editor, not when a scroll draws it again.
function Editor({ initial, focus, tabIndex, onText, onSave, onCancel }) {
  const [text, setText] = useState(initial);
  const field = useRef(null);
  useEffect(() => {
    if (focus) field.current?.focus();
  }, [focus]);
  useShortcut('save', () => onSave(text));
  return (
    <span class="flex flex-1 min-w-0 items-center gap-1.5">
      <input
        ref={field}
        type="text"
        value={text}
        onInput={(event) => {
          setText(event.currentTarget.value);
          onText(event.currentTarget.value);
        }}
        onKeyDown={saveOrCancel(() => onSave(text), onCancel)}
        spellcheck={false}
        tabIndex={tabIndex}
        aria-label="New value"
        class="flex-1 min-w-0 bg-vault-950 border border-accent rounded px-1.5 py-0 text-accent outline-none"
      />
      <button
        type="button"
        tabIndex={tabIndex}
        onClick={() => onSave(text)}
        title={withShortcut('Save', 'save')}
        class="shrink-0 text-xs text-accent hover:text-accent-light"
      >
        Save
      </button>
      <button
        type="button"
        tabIndex={tabIndex}
        onClick={onCancel}
        class="shrink-0 text-xs text-vault-400 hover:text-vault-100"
      >
        Esc
      </button>
    </span>
  );
}

// What a row is to the tree's keyboard pattern: one tree item, the Tab stop only while
// active, its actions reachable by Tab only from the active row.
const itemProps = (row, active) => ({
  role: 'treeitem',
  'aria-level': row.depth + 1,
  tabIndex: active ? 0 : -1,
});

function Leaf({ row, active, editing }) {
  const { keyName, value, keyPath, depth, id } = row;
  const own = useRef(null);
  const tree = useTree();
  const { editable, onEdit, onDelete, counts, isBare } = tree;
  const [copied, showCopied] = useTimedValue(false, COPIED_MS);
  // The editor takes the focus when it opens, and not when a scroll draws it again.
  const [opened, setOpened] = useState(false);
  const { text, colour } = formatValue(value);
  // A whole document that is a bare value has no key path to edit; a key path shared
  // with another member would change that member too.
  const addressable = !(isBare && depth === 0) && counts.leafCount(keyPath) === 1;
  const canEdit = editable && addressable;
  const removable = canRemove(tree, keyPath);

  const copy = () =>
    copyText(copyTextOf(value, tree.exactTextOf(id))).then(
      () => showCopied(true),
      () => {},
    );
  const startEditing = () => {
    setOpened(true);
    tree.openEditor(id, editTextOf(value, tree.exactTextOf(id)));
  };
  // A closed editor gives the focus back to its row.
  const close = () => {
    own.current?.focus();
    tree.closeEditor(id);
  };
  const save = (typed) => {
    close();
    onEdit?.(keyPath, typed);
  };
  const onKeyDown = (event) => {
    if (event.target === event.currentTarget && event.key === 'Enter' && canEdit && editing === undefined) {
      event.preventDefault();
      startEditing();
    }
  };
  const actionTab = active ? 0 : -1;

  return (
    <div ref={own} {...itemProps(row, active)} onKeyDown={onKeyDown} class={rowClass}>
      <span class="w-3 shrink-0" aria-hidden="true" />
      {keyName !== '' && <KeyLabel keyName={keyName} keyPath={keyPath} />}
      {(keyName !== '' || depth > 0) && <span class="shrink-0 -ml-1 text-vault-500">:</span>}
      {editing !== undefined ? (
        <Editor
          initial={editing}
          focus={opened}
          tabIndex={actionTab}
          onText={(typed) => tree.keepEditorText(id, typed)}
          onSave={save}
          onCancel={close}
        />
      ) : (
        <>
          <span class={`min-w-0 truncate whitespace-pre ${colour}`}>{text}</span>
          <span class={`flex shrink-0 items-center gap-1 ${actionsShown}`}>
            <RowAction title="Copy value" look="hover:text-vault-100" tabIndex={actionTab} onClick={copy}>
              {copied ? (
                <Check size={12} class="text-success" aria-hidden="true" />
              ) : (
                <Copy size={12} aria-hidden="true" />
              )}
            </RowAction>
            {canEdit && (
              <RowAction
                icon={Pencil}
                title="Edit value"
                look="hover:text-accent"
                tabIndex={actionTab}
                onClick={startEditing}
              />
            )}
            {removable && (
              <RowAction
                icon={Trash2}
                title="Delete property"
                look="hover:text-danger"
                tabIndex={actionTab}
                onClick={() => confirmRemoval(keyPath, onDelete)}
              />
            )}
          </span>
        </>
      )}
    </div>
  );
}

function Container({ row, active }) {
  const { keyName, value, keyPath, expanded, size } = row;
  const tree = useTree();
  const sizeText = Array.isArray(value) ? `[${size}]` : `{${size}}`;
  const toggle = () => tree.toggle(row);
  const onKeyDown = (event) => {
    if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      toggle();
    }
  };

  return (
    <div
      {...itemProps(row, active)}
      aria-expanded={expanded}
      onClick={toggle}
      onKeyDown={onKeyDown}
      class={`${rowClass} cursor-pointer`}
    >
      <ChevronRight
        size={14}
        class={`shrink-0 text-vault-400 transition-transform${expanded ? ' rotate-90' : ''}`}
        aria-hidden="true"
      />
      {keyName !== '' && <KeyLabel keyName={keyName} keyPath={keyPath} />}
      <span class="shrink-0 text-xs text-vault-500">{sizeText}</span>
      {canRemove(tree, keyPath) && (
        <RowAction
          icon={Trash2}
          title={`Remove ${keyName || 'node'} and all its children`}
          look={`ml-auto hover:text-danger ${actionsShown}`}
          tabIndex={active ? 0 : -1}
          onClick={(event) => {
            event.stopPropagation();
            confirmRemoval(keyPath, tree.onDelete);
          }}
        />
      )}
    </div>
  );
}

// A row at depth d stands inside d indents, each with its left rule, as a nested tree's
// row would: an indented node inside its parent's block of children.
function Indent({ depth, children }) {
  if (depth === 0) return children;
  return (
    <div class="ml-1">
      <div class="json-tree-indent ml-2">
        <Indent depth={depth - 1}>{children}</Indent>
      </div>
    </div>
  );
}

/**
 * One drawn row of the tree's flat list: `index` is its place in that list. A row is drawn
 * again only when its own inputs change; the contexts reach the parts that read them.
 */
export const JsonTreeNode = memo(function JsonTreeNode({ row, index, active, editing }) {
  return (
    <div data-row={index}>
      <Indent depth={row.depth}>
        {row.container ? <Container row={row} active={active} /> : <Leaf row={row} active={active} editing={editing} />}
      </Indent>
    </div>
  );
});
