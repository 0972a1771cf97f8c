import { describe, expect, it } from 'vitest';
import { compactJson, indentJson, memberText, valueTextAt } from '../src/lib/exactJson.js';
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

describe('hard accepted documents, wrapped as a member', () => {
  const deep = (depth) => `${'['.repeat(depth)}${'{"k":'.repeat(depth)}1${'}'.repeat(depth)}${']'.repeat(depth)}`;
  // Each is compact and written as JSON.stringify writes its strings, so the compact text
  // comes back byte for byte, and the parsed value is the value the engine reads.
  it.each([
    ['a string of a megabyte', JSON.stringify('QUJD'.repeat(262_144))],
    ['a long string of escapes', JSON.stringify('"\\\n\t\u0001'.repeat(20_000))],
    ['every short escape', '"\\"\\\\\\b\\f\\n\\r\\t"'],
    ['control characters escaped', JSON.stringify('\u0000\u001f\u007f')],
    ['a surrogate pair', '"😀𝄞"'],
    ['an empty string and an empty key', '{"":""}'],
    ['the largest unsigned integer', '18446744073709551615'],
    ['an integer of forty digits', '-1234567890123456789012345678901234567890'],
    ['2^53 + 1 in an array', '[9007199254740993,1]'],
    ['minus zero', '-0'],
    ['exponents of every form', '[1e5,1E5,1e+5,1e-5,-0.5E-0,0e0,1.5e308,1e-400,1e400]'],
    ['a fraction of many digits', '0.10000000000000000555111512312578270211815834045410156250'],
    ['literals', '[true,false,null]'],
    ['nesting a thousand deep', deep(500)],
    ['an object holding everything', '{"a":[],"b":{},"c":[{}],"d":{"e":[[]]},"f":"}{][,:"}'],
  ])('%s', (_, inner) => {
    const wrapped = `{"v":${inner}}`;
    expect(compactJson(wrapped)).toBe(wrapped);
    expect(memberText(wrapped, 'v')).toBe(inner);
    const indented = indentJson(wrapped);
    expect(compactJson(indented)).toBe(wrapped);
    expect(JSON.stringify(JSON.parse(indented))).toBe(JSON.stringify(JSON.parse(wrapped)));
  });

  it('lays out spaced text with the numbers as written', () => {
    expect(indentJson(' { "v" : [ 1E400 , -0 , { "x" : 12345678901234567891 } ] } ')).toBe(
      '{\n  "v": [\n    1E400,\n    -0,\n    {\n      "x": 12345678901234567891\n    }\n  ]\n}',
    );
  });

  it.each([
    ['a string left open at the end', '{"v":"abc'],
    ['a bad escape', '{"v":"\\x"}'],
    ['a short unicode escape', '{"v":"\\u12G4"}'],
    ['a number without digits', '{"v":-}'],
    ['a fraction without digits', '{"v":1.}'],
    ['an exponent without digits', '{"v":1e+}'],
    ['a nesting left open', `{"v":${'['.repeat(5000)}`],
    ['a missing colon', '{"v" 1}'],
    ['a key that is no string', '{v:1}'],
  ])('refuses %s', (_, text) => {
    expect(() => compactJson(text)).toThrow(SyntaxError);
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
  });
});

describe('the text of one value by its key names', () => {
  const document =
    '{"id": 12345678901234567891, "list": [9007199254740993, {"x": -1.50}], "o": {"a:b": {"n": 1e400}}, "d": 1, "d": 2}';
  it.each([
    [['id'], '12345678901234567891'],
    [['list'], '[9007199254740993, {"x": -1.50}]'],
    [['list', '0'], '9007199254740993'],
    [['list', '1', 'x'], '-1.50'],
    [['o', 'a:b', 'n'], '1e400'],
    [['d'], '2'],
    [[], document],
    [['missing'], null],
    [['list', '2'], null],
    [['list', '01'], null],
    [['id', 'x'], null],
  ])('%j', (names, expected) => {
    expect(valueTextAt(document, names)).toBe(expected);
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
