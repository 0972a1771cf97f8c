import { describe, expect, it } from 'vitest';
import { indentJson, memberText } from '../src/lib/exactJson.js';
import { exportTextOf } from '../src/pages/configs/configFile.js';
import { replyOf } from './bridge_stub.js';

describe('two-space JSON from the text itself', () => {
  // Without numbers that lose precision the layout is JSON.stringify's, whatever the spacing.
  it.each([
    ['flat object', '{"a":1,"b":"x","c":true,"d":null}'],
    ['nested', '{"a":{"b":{"c":[1,{"d":[]}]}},"e":{}}'],
    ['empty object', '{}'],
    ['empty array', '[]'],
    ['spacing of every kind', ' {\n\t"a" :\r\n [ 1 , 2 ] ,"b":{ } } '],
    ['escapes rewritten as JSON.stringify writes them', '{"t":"a\\u0041\\/\\n\\u00e9\\"","\\u0062":"\\ud83d\\ude00"}'],
    ['characters beyond ASCII', '{"ключ":"значение ü 😀"}'],
    ['a bare string', '"x"'],
    ['safe numbers', '{"a":0,"b":-1,"c":2.5,"d":9007199254740991}'],
  ])('%s', (_, text) => {
    expect(indentJson(text)).toBe(JSON.stringify(JSON.parse(text), null, 2));
  });

  // Each number keeps its own text where JSON.parse would round or rewrite it.
  it.each([
    ['integer beyond 2^53', '{"n":12345678901234567890}', '{\n  "n": 12345678901234567890\n}'],
    ['2^53 + 1', '{"n":9007199254740993}', '{\n  "n": 9007199254740993\n}'],
    ['negative', '{"n":-98765432109876543210}', '{\n  "n": -98765432109876543210\n}'],
    ['exponent forms', '{"a":1e400,"b":-2.5E-7,"c":6.02e+23}', '{\n  "a": 1e400,\n  "b": -2.5E-7,\n  "c": 6.02e+23\n}'],
    ['decimals', '{"a":0.1000000000000000055511,"b":2.50}', '{\n  "a": 0.1000000000000000055511,\n  "b": 2.50\n}'],
    ['minus zero', '{"z":-0}', '{\n  "z": -0\n}'],
    [
      'nested in arrays',
      '{"a":[[18446744073709551615,[-1e-400]],{"b":[123456789012345678901234567890]}]}',
      '{\n  "a": [\n    [\n      18446744073709551615,\n      [\n        -1e-400\n      ]\n    ],\n    {\n      "b": [\n        123456789012345678901234567890\n      ]\n    }\n  ]\n}',
    ],
    ['members in the order of the text', '{"b":1,"2":2,"1":3}', '{\n  "b": 1,\n  "2": 2,\n  "1": 3\n}'],
  ])('%s', (_, text, expected) => {
    expect(indentJson(text)).toBe(expected);
  });

  it.each([
    ['an unclosed object', '{"a":1'],
    ['a trailing comma', '{"a":1,}'],
    ['a leading zero', '{"a":01}'],
    ['text after the value', '{} x'],
    ['a raw line feed in a string', '{"a":"x\ny"}'],
    ['a bare word', '{"a":nope}'],
  ])('refuses %s', (_, text) => {
    expect(() => indentJson(text)).toThrow(SyntaxError);
  });
});

describe('a member of the reply', () => {
  it.each([
    ['first', '{"data":{"n":1},"x":2}', '{"n":1}'],
    ['after others, with braces inside strings', '{"project":"a}{","env":["]"],"data": {"s":"}"} ,"z":0}', '{"s":"}"}'],
    ['a number kept as written', '{"data":12345678901234567890}', '12345678901234567890'],
    ['an escaped name', '{"d\\u0061ta":[1]}', '[1]'],
  ])('%s', (_, text, expected) => {
    expect(memberText(text, 'data')).toBe(expected);
  });

  it('is null when the member is missing', () => {
    expect(memberText('{"datum":1,"x":{"data":2}}', 'data')).toBeNull();
    expect(memberText('{}', 'data')).toBeNull();
  });
});

describe('the export text', () => {
  const reply = replyOf(
    '{"project":"Billing","environment":"prod","data":{"big":12345678901234567890,"list":[-1.5e300,9007199254740993],"s":"ü"},"property_count":3,"updated_at":"2026-12-01T10:00:00Z"}',
  );

  it("holds every number as the reply's text has it, also where the parsed document is rounded", () => {
    expect(reply.data.big).toBe(12345678901234567000);
    expect(exportTextOf(reply)).toBe(
      '{\n  "big": 12345678901234567890,\n  "list": [\n    -1.5e300,\n    9007199254740993\n  ],\n  "s": "ü"\n}',
    );
  });

  it('is written from the parsed document when the reply has no text', () => {
    expect(exportTextOf({ data: { a: [1, { b: 'x' }] } })).toBe(
      '{\n  "a": [\n    1,\n    {\n      "b": "x"\n    }\n  ]\n}',
    );
  });
});
