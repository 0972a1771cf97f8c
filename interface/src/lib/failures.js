/** The back end's error text when the failure is one, else the caller's own text. */
export const failureText = (failure, fallback) => (typeof failure === 'string' ? failure : fallback);

/** Whether an unlock's error text is the members record's refusal that an admin can repair. */
export const offersMembersRepair = (text) =>
  typeof text === 'string' &&
  text.startsWith('IO error: the members record ') &&
  text.includes('an admin can repair it');
