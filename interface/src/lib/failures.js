/** The back end's error text when the failure is one, else the caller's own text. */
export const failureText = (failure, fallback) => (typeof failure === 'string' ? failure : fallback);
