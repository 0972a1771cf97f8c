import { createContext } from 'preact';
import { useContext } from 'preact/hooks';

// The set of marked key paths reaches each key label through a context of its own, so a
// keystroke redraws the drawn labels and none of the rows around them.
export const MarkContext = createContext(null);

// What every row of one tree shares: the edit right, the host's operations, the
// document's key-path counts and the tree's own operations on open states and editors.
export const TreeContext = createContext(null);

export const useMarks = () => useContext(MarkContext);
export const useTree = () => useContext(TreeContext);
