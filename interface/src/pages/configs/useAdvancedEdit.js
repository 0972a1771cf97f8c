import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { updateConfigRaw } from '../../api/commands.js';
import { useCall } from '../../lib/useCall.js';
import { watchUnsavedText } from '../../lib/unsavedText.js';
import { exactTextFailure, exportTextOf } from './configFile.js';
import { rawTextRefusal } from './rawText.js';

/**
 * The Advanced Edit panel of the Configs page: its text, its own error line and its
 * save. `current()` gives the page's { project, environment, config }; `onSaved` takes
 * the project and environment of a save and its reply; `onFailure` takes a text for the
 * page's error line.
 */
export function useAdvancedEdit({ current, onSaved, onFailure }) {
  const [editing, setEditing] = useState(false);
  const saving = useCall();

  // The panel's text area is left to itself while the user types (a large document would
  // otherwise be drawn again on every key); its text is read on Save, and kept here while
  // the panel is out of sight (a load, another selection).
  const textRef = useRef('');
  const openedRef = useRef('');
  const areaRef = useRef(null);
  const bindArea = useCallback((area) => {
    if (area) {
      area.value = textRef.current;
      areaRef.current = area;
    } else if (areaRef.current) {
      textRef.current = areaRef.current.value;
      areaRef.current = null;
    }
  }, []);
  const typedText = useCallback(() => (areaRef.current ? areaRef.current.value : textRef.current), []);

  useEffect(
    () => (editing ? watchUnsavedText(() => typedText() !== openedRef.current) : undefined),
    [editing, typedText],
  );

  const open = () => {
    let text;
    try {
      text = exportTextOf(current().config);
    } catch {
      onFailure(exactTextFailure);
      return;
    }
    textRef.current = text;
    openedRef.current = text;
    saving.setError('');
    setEditing(true);
  };

  const cancel = () => {
    setEditing(false);
    saving.setError('');
  };

  const save = async () => {
    const text = typedText();
    const refusal = rawTextRefusal(text);
    if (refusal) {
      saving.setError(refusal);
      return;
    }
    const { project, environment, config } = current();
    const sent = await saving.run(
      () => updateConfigRaw(project, environment, text, config.updated_at),
      'Failed to save config',
    );
    if (!sent.ok) return;
    onSaved(project, environment, sent.value);
    setEditing(false);
  };

  return { editing, bindArea, error: saving.error, saving: saving.busy, open, cancel, save };
}
