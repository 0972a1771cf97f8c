import { CodeXml, Save, X } from 'lucide-preact';
import { useCallback, useLayoutEffect, useRef } from 'preact/hooks';
import { neutralButtonClass, accentButtonClass } from '../../components/ui.js';
import { useShortcut, withShortcut } from '../../lib/shortcuts.js';
import { ErrorLine } from './StatusLines.jsx';

const small = 'px-3 py-1.5 text-xs disabled:opacity-50 disabled:cursor-not-allowed';

/**
 * Replaces the whole document at once. The page holds its error and busy mark, and fills and
 * reads the text area through `bindArea`; typing draws nothing.
 */
export function AdvancedEditPanel({ bindArea, error, saving, project, environment, onCancel, onSave }) {
  const areaRef = useRef(null);
  const bind = useCallback(
    (element) => {
      areaRef.current = element;
      bindArea(element);
    },
    [bindArea],
  );
  // The text area takes the focus as the panel opens, at the top with the caret at the start:
  // filling it leaves the caret after the last character, and the focus would scroll there.
  // It is done as the panel is drawn: a caret moved a frame later lands among keys already typed.
  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    area.setSelectionRange(0, 0);
    area.focus();
    area.scrollTop = 0;
  }, []);
  useShortcut('save', () => !saving && onSave());
  return (
    <div class="flex flex-col gap-3">
      <div class="flex items-center justify-between gap-3">
        <div class="flex min-w-0 items-center gap-2 text-sm">
          <CodeXml size={16} class="shrink-0 text-accent" aria-hidden="true" />
          <span class="shrink-0 font-medium text-vault-100">Advanced Edit</span>
          <span class="truncate text-vault-400">
            — full JSON replace. Add, rename, restructure, or bulk-remove properties.
          </span>
        </div>
        <div class="flex shrink-0 gap-2">
          <button type="button" onClick={onCancel} disabled={saving} class={`${neutralButtonClass} ${small}`}>
            <X size={14} aria-hidden="true" />
            Cancel
          </button>
          <button
            type="button"
            onClick={onSave}
            disabled={saving}
            title={withShortcut('Save', 'save')}
            class={`${accentButtonClass} ${small}`}
          >
            <Save size={14} aria-hidden="true" />
            {saving ? 'Saving...' : 'Save'}
          </button>
        </div>
      </div>
      {error && <ErrorLine mono>{error}</ErrorLine>}
      <textarea
        ref={bind}
        spellcheck={false}
        aria-label="Configuration JSON"
        class="w-full h-[max(300px,calc(100vh-380px))] resize-none bg-vault-950 border border-vault-700 rounded-xl p-3 font-mono text-xs text-vault-100 outline-none focus:border-accent/50"
      />
      <p class="text-xs text-vault-400 break-words">
        Tip: the root must be a JSON object. Changes apply to <span class="font-mono">{project}</span>
        <span class="font-mono"> / </span>
        <span class="font-mono">{environment}</span>.
      </p>
    </div>
  );
}
