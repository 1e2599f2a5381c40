import { describe, expect, it } from 'vitest'
import { indentJsonExact, inexactPlaces } from '../src/response/exactJson.js'
import { formatSocketData } from '../src/socket/socketFormat.js'

describe('JSON indented with its tokens as received', () => {
  it.each([
    ['integers past 2^53', '{"big":12345678901234567890,"neg":-9007199254740993}', '{\n  "big": 12345678901234567890,\n  "neg": -9007199254740993\n}'],
    ['digits past a double and numbers a double writes otherwise', '[1.0000000000000001,1e400,1.50,0.0,-0,1E5]', '[\n  1.0000000000000001,\n  1e400,\n  1.50,\n  0.0,\n  -0,\n  1E5\n]'],
    ['duplicate keys, all kept in order', '{"a":1,"a":2,"b":{"c":"x","c":"y"}}', '{\n  "a": 1,\n  "a": 2,\n  "b": {\n    "c": "x",\n    "c": "y"\n  }\n}'],
    ['escapes as written, brackets and quotes inside strings', '{"s":"\\u540d \\" ]}, \\\\","\\/k":"\\ud83d\\ude00"}', '{\n  "s": "\\u540d \\" ]}, \\\\",\n  "\\/k": "\\ud83d\\ude00"\n}'],
    ['empty containers, also with blanks inside', '{ "o" : { } , "a":[\n] }', '{\n  "o": {},\n  "a": []\n}'],
    ['a bare scalar with blanks around it', ' \t-1.50e+3\n', '-1.50e+3'],
  ])('%s', (_, source, indented) => {
    expect(indentJsonExact(source)).toBe(indented)
  })

  it('lays canonical JSON out as JSON.stringify does with two spaces', () => {
    const value = { a: [1, { b: null, 'q"k': 'x\n"y"' }, [], {}], c: true, '': -0.5, d: ['名', [[]]] }
    expect(indentJsonExact(JSON.stringify(value))).toBe(JSON.stringify(value, null, 2))
  })

  it('gives up past the depth or length limit', () => {
    const nested = '['.repeat(300) + ']'.repeat(300)
    expect(indentJsonExact(nested, { maxDepth: 200 })).toBeNull()
    expect(indentJsonExact(nested, { maxDepth: 300 })).not.toBeNull()
    expect(indentJsonExact(JSON.stringify(Array(1000).fill('x')), { maxLength: 100 })).toBeNull()
  })
})

describe('values the tree view cannot show as received', () => {
  it('names numbers written otherwise and keys given twice, by their path', () => {
    const source = '{"big":12345678901234567890,"ok":[1,2.5,"1.50"],"list":[0,{"f":1.50,"z":0.0}],"a":1,"a":2,"n":{"c":1,"c":2}}'
    expect([...inexactPlaces(source)].sort()).toEqual(['["a"]', '["big"]', '["list",1,"f"]', '["list",1,"z"]', '["n","c"]'])
  })

  it('names nothing in JSON a double holds', () => {
    expect(inexactPlaces('{"a":[1,-2,3.25,1e+21,true,null],"b":{"c":"\\u540d"}}').size).toBe(0)
  })
})

describe('a received WebSocket text', () => {
  it.each([
    ['JSON as a whole is indented with its tokens', '{"id":12345678901234567890,"v":1.50}', '{\n  "id": 12345678901234567890,\n  "v": 1.50\n}'],
    ['a number stays as sent', '123', '123'],
    ['JSON inside other words is logged as received', 'prefix {"wrapped":true} suffix', 'prefix {"wrapped":true} suffix'],
    ['a callback wrapper is logged as received', 'cb({"a":1})', 'cb({"a":1})'],
  ])('%s', (_, text, logged) => {
    expect(formatSocketData(text)).toBe(logged)
  })
})
