import { describe, expect, it } from 'vitest'
import { jsonTextLines } from '../src/response/textLines.js'

describe('lines of a large JSON body', () => {
  it.each([
    ['an object with nesting, empties and escapes', { a: [1, { b: null, 'q"k': 'x\n"y"' }, [], {}], c: true, '2': -0.5, d: '名' }],
    ['an array of objects', Array.from({ length: 3000 }, (_, i) => ({ id: i, tags: [String(i)], empty: {} }))],
    ['a bare string', 'only "text"'],
    ['a number', 42],
    ['null', null],
    ['an empty array', []],
  ])('writes %s as JSON.stringify does with two spaces', async (_, value) => {
    expect((await jsonTextLines(value, { sliceMs: 0 })).join('\n')).toBe(JSON.stringify(value, null, 2))
  })

  it('stops when the body is no longer wanted', async () => {
    const value = Array.from({ length: 50_000 }, (_, i) => i)
    expect(await jsonTextLines(value, { sliceMs: 0, stillWanted: () => false })).toBeNull()
  })
})
