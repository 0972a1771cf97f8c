import { useMemo } from 'preact/hooks';
import { JsonTreeNode } from './JsonTreeNode.jsx';
import { MarkContext, TreeContext } from './treeContext.js';
import { countKeyPaths, markFilter } from './treeModel.js';

/**
 * Draws one configuration document as a foldable tree. It calls no command: edits
 * and removals go to the host as key paths.
 */
export function JsonTree({ data, editable = false, onEdit, onDelete, searchHighlight }) {
  const counts = useMemo(() => countKeyPaths(data), [data]);
  const tree = useMemo(
    () => ({ editable, onEdit, onDelete, counts, isBare: data === null || typeof data !== 'object' }),
    [editable, onEdit, onDelete, counts, data],
  );
  return (
    <div class="font-mono text-sm">
      <TreeContext.Provider value={tree}>
        <MarkContext.Provider value={markFilter(searchHighlight)}>
          <JsonTreeNode keyName="" value={data} depth={0} keyPath="" />
        </MarkContext.Provider>
      </TreeContext.Provider>
    </div>
  );
}
