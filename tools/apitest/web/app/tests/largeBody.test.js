import { describe, expect, it } from 'vitest'
import { prepareLargeBody, transferablesOf } from '../src/response/largeBody.js'
import { INDENT_DEPTH_LIMIT, JSON_EDITOR_LIMIT } from '../src/response/responseView.js'
import { ROW_CHARS, rowsOfText, textRows } from '../src/response/textRows.js'

const shownRows = (rows) => Array.from({ length: rows.count }, (_, row) => [rows.number(row), rows.text(row)])

describe('rows of a large text', () => {
  it.each([
    ['short lines, an empty one and a last newline', 'ab\n\ncd\n', 10, [[1, 'ab'], [2, ''], [3, 'cd'], [4, '']]],
    ['the empty text', '', 10, [[1, '']]],
    ['a long line continued over rows', 'ab\n' + 'x'.repeat(25) + '\nz', 10, [[1, 'ab'], [2, 'x'.repeat(10)], ['', 'x'.repeat(10)], ['', 'x'.repeat(5)], [3, 'z']]],
    ['a line exactly one row long', 'x'.repeat(10) + '\ny', 10, [[1, 'x'.repeat(10)], [2, 'y']]],
  ])('%s', (_, text, rowChars, expected) => {
    expect(shownRows(rowsOfText(text, textRows(text, rowChars)))).toEqual(expected)
  })

  it('keeps many lines whole and in order, from a text', () => {
    const lines = Array.from({ length: 100_000 }, (_, i) => `line ${i}`)
    const rows = textRows(lines.join('\n'))
    expect(rows.numbers).toBeNull()
    // Compared as one text: a deep comparison of 100,000 pairs takes seconds on a busy machine.
    const numbered = (pairs) => pairs.map(([number, text]) => `${number}:${text}`).join('\n')
    expect(numbered(shownRows(rowsOfText(lines.join('\n'), rows)))).toBe(numbered(lines.map((line, i) => [i + 1, line])))
  })
})

describe('preparing a large body', () => {
  const value = { rows: Array.from({ length: 12_000 }, (_, i) => ({ id: i, name: `名字 ${i}`, note: 'a\nb' })) }
  const json = JSON.stringify(value)

  it('indents JSON as the text view shows it, with its rows and the parsed value', () => {
    const prepared = prepareLargeBody(`\uFEFF  cb(${json});`, { json: true })
    const indented = JSON.stringify(value, null, 2)
    expect(prepared).toMatchObject({ kind: 'json', length: json.length + 8, text: indented, value })
    expect(shownRows(rowsOfText(prepared.text, prepared.rows)).map(([, text]) => text)).toEqual(indented.split('\n'))
    expect(transferablesOf(prepared)).toEqual([prepared.rows.starts.buffer, prepared.rows.ends.buffer])
  })

  it('shows a large JSON body with its tokens as received', () => {
    const text = `{"id":12345678901234567890,"s":"\\u540d","pad":"${'x'.repeat(JSON_EDITOR_LIMIT)}"}`
    expect(prepareLargeBody(text, { json: true }).text).toBe(
      `{\n  "id": 12345678901234567890,\n  "s": "\\u540d",\n  "pad": "${'x'.repeat(JSON_EDITOR_LIMIT)}"\n}`,
    )
  })

  it.each([
    ['a body that fits the editor', json.slice(0, 100), true],
    ['a text type that does not look like JSON', 'plain ' + json, false],
    ['a text never read as JSON', json, null],
  ])('hands back %s as text', (_, text, how) => {
    expect(prepareLargeBody(text, { json: how })).toEqual({ kind: 'text', text })
  })

  it('hands back a body that should be JSON but does not parse as it came, with its rows', () => {
    const text = '{' + json
    expect(prepareLargeBody(text, { json: false })).toMatchObject({ kind: 'unparsed', length: text.length, text })
    expect(transferablesOf({ kind: 'text', text })).toEqual([])
  })
})

export const nested = (depth, inner = '1') => '['.repeat(depth) + inner + ']'.repeat(depth)

describe('a large JSON body', () => {
  it('hands back JSON nested too deep to indent as the text it came as, with its rows and value', () => {
    const text = nested(5000, '{"logo":"https://h/l.png"}')
    const prepared = prepareLargeBody(text, { json: true, minLength: 0 })
    expect(prepared).toMatchObject({ kind: 'json', raw: true, text, length: text.length })
    expect(prepared.rows.count).toBe(Math.ceil(text.length / ROW_CHARS))
    expect(prepared.value).toBeTruthy()
    const shallow = nested(INDENT_DEPTH_LIMIT)
    expect(prepareLargeBody(shallow, { json: true, minLength: 0 })).toMatchObject({ raw: false, text: JSON.stringify(JSON.parse(shallow), null, 2) })
  })
})
