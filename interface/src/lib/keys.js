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
