// Enter and Escape in a one-line editor: save and cancel.
export const saveOrCancel = (save, cancel) => (event) => {
  if (event.key === 'Enter') {
    event.preventDefault();
    save();
  } else if (event.key === 'Escape') {
    event.preventDefault();
    cancel();
  }
};

// Enter in a one-line field: `action` in place of the key's own effect.
export const onEnter = (action) => (event) => {
  if (event.key === 'Enter') {
    event.preventDefault();
    action();
  }
};
