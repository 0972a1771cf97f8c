// Text read from a file is taken only when it is well-formed UTF-8: bytes that are not
// fail the read instead of turning into replacement characters. A leading byte-order
// mark (as some editors save JSON) is dropped.

export class NotUtf8Error extends TypeError {
  constructor() {
    super('The bytes are not UTF-8 text');
    this.name = 'NotUtf8Error';
  }
}

const decoder = new TextDecoder('utf-8', { fatal: true });

export function decodeUtf8(bytes) {
  try {
    return decoder.decode(bytes);
  } catch {
    throw new NotUtf8Error();
  }
}
