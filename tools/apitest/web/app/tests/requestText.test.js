import { describe, expect, it } from 'vitest'
import { buildQueryString, rowsEdit, rowsFromUrl, urlFromRows } from '../src/request/queryString.js'
import { buildHeaderList, buildJsonBody } from '../src/response/jsonBody.js'
import { refuseOverlongText } from '../src/request/textBoxLimit.js'

const rows = (...pairs) => pairs.map(([KEY, VALUE]) => ({ KEY, VALUE }))

describe('query string of the parameter rows', () => {
  it.each([
    ['decoded values are encoded again', rows(['a', '1'], ['b', 'x y']), 'a=1&b=x%20y'],
    ['a key 名 is percent-encoded as UTF-8', rows(['名', '值']), '%E5%90%8D=%E5%80%BC'],
    ['rows without a key are skipped, a missing value is empty', [...rows(['', 'v'], ['k', undefined])], 'k='],
    ['repeated keys all appear in order', rows(['a', '1'], ['a', '2']), 'a=1&a=2'],
    ['the characters encodeURIComponent keeps stay', rows(["-_.!~*'()", '&=+#']), "-_.!~*'()=%26%3D%2B%23"],
    ['no rows', [], ''],
  ])('%s', (_, input, query) => {
    expect(buildQueryString(input)).toBe(query)
  })

  it.each([
    ['http://h/get#top', rows(['a', '1']), 'http://h/get#top', 'http://h/get?a=1#top'],
    ['http://h/p?a=1#top', rows(['a', '2']), 'http://h/p#top', 'http://h/p?a=2#top'],
    ['http://h/p#x?y=1', rows(['a', '1']), 'http://h/p#x?y=1', 'http://h/p?a=1#x?y=1'],
    ['http://h/p#top', rows(['', 'v']), 'http://h/p#top', 'http://h/p#top'],
    ['#top', rows(['a', '1']), '#top', '?a=1#top'],
    ['?a=1#top', rows(['b', '2']), '?a=1#top', '?a=1?b=2#top'],
    ['http://h/p', rows(['', 'only value']), 'http://h/p', 'http://h/p'],
    ['?a=1', rows(['b', '2']), '?a=1', '?a=1?b=2'],
    ['', rows(['a', '1']), '', '?a=1'],
  ])('%s rebuilt from the table', (apiUrl, input, base, url) => {
    expect(urlFromRows(apiUrl, input)).toEqual({ base, url })
  })
})

describe('parameter rows of the URL box', () => {
  it.each([
    ['absolute address: decoded', 'https://h/p?a=1&b=x%20y', rows(['a', '1'], ['b', 'x y'])],
    ['absolute address: "+" is a space', 'https://h/p?a=1+2', rows(['a', '1 2'])],
    ['absolute address: the fragment is no part of the query', 'https://h/p?a=1#top', rows(['a', '1'])],
    ['absolute address: a piece without "=" has an empty value', 'https://h/p?a&&b=', rows(['a', ''], ['b', ''])],
    ['absolute address without a query: one empty row', 'https://h/p', rows(['', ''])],
    ['no scheme: pieces as typed, a piece without "=" dropped', 'h/p?a=1+2&b&c=%20', rows(['a', '1+2'], ['c', '%20'])],
    ['no scheme: a piece with two "=" is dropped', 'h/p?a=b=c', []],
    ['no scheme: the query ends at the fragment', 'h/p?a=1&b=2#top&c=3', rows(['a', '1'], ['b', '2'])],
    ['no scheme: a "?" inside the fragment begins no query', 'h/p#top?a=1', []],
    ['absolute address: a "?" inside the fragment begins no query', 'https://h/p#top?a=1', rows(['', ''])],
    ['no scheme and no "?": no rows at all', 'h/p', []],
  ])('%s', (_, text, expected) => {
    expect(rowsFromUrl(text)).toEqual(expected)
  })

  it('round-trips a typed "+" as an encoded space', () => {
    expect(urlFromRows('https://h/p?a=1+2', rowsFromUrl('https://h/p?a=1+2')).url).toBe('https://h/p?a=1%202')
  })
})

describe('rows of an edited long address, read around the edit', () => {
  const query = Array.from({ length: 100 }, (_, i) => `key${i}=value${i}`).join('&')
  const applied = (oldText, text) => {
    const oldRows = rowsFromUrl(oldText)
    const edit = rowsEdit(oldText, text, oldRows)
    if (edit === null) return null
    const rows = [...oldRows]
    rows.splice(edit.at, edit.removed, ...edit.rows)
    return rows
  }
  const insert = (text, at, piece) => text.slice(0, at) + piece + text.slice(at)

  it.each([
    ['a key typed at the end', `https://h/p?${query}`, `https://h/p?${query}x`],
    ['a new piece begun at the end', `https://h/p?${query}`, `https://h/p?${query}&`],
    ['a piece split in the middle', `https://h/p?${query}`, `https://h/p?${query.replace('value50', 'val&ue50')}`],
    ['two pieces joined', `https://h/p?${query}`, `https://h/p?${query.replace('value50&', 'value50')}`],
    ['a piece emptied', `https://h/p?${query}`, `https://h/p?${query.replace('&key7=value7&', '&&')}`],
    ['"+", escapes and a leading "?" in a piece', `https://h/p?${query}`, `https://h/p?${query.replace('key9=', '?k%E5%90%8D+9=%zz+')}`],
    ['no scheme: a piece loses its "="', `h/p?${query}`, `h/p?${query.replace('key3=', 'key3')}`],
    ['no scheme: a piece gains a second "="', `h/p?${query}`, `h/p?${query.replace('key3=', 'key3==')}`],
    ['an edit before the fragment', `https://h/p?${query}#top`, `https://h/p?${query}x#top`],
    ['an edit in the fragment', `https://h/p?${query}#top`, `https://h/p?${query}#top&a=1`],
  ])('%s: only the pieces around it are read', (_, oldText, text) => {
    expect(applied(oldText, text)).toEqual(rowsFromUrl(text))
  })

  it.each([
    ['an edit before the query', `https://h/p?${query}`, `https://h/px?${query}`],
    ['a "#" typed into the query', `https://h/p?${query}`, `https://h/p?${query.replace('value5&', 'value5#')}`],
    ['a tab typed into the query', `https://h/p?${query}`, `https://h/p?${query}\t`],
    ['a space typed at the end of the address', `https://h/p?${query}`, `https://h/p?${query} `],
    ['a short address', 'https://h/p?a=1', 'https://h/p?a=12'],
  ])('%s: the whole address is read again', (_, oldText, text) => {
    expect(applied(oldText, text)).toBeNull()
  })

  it('agrees with reading the whole address for any edit', () => {
    let seed = 7
    const random = (below) => (seed = (seed * 1103515245 + 12345) % 2147483648) % below
    const pieces = ['&', '=', '+', '%', '%41', '%E5%90%8D', '?', '名', '😀', '\ud800', ' ', 'a', '', '#', '\t']
    for (const start of [`https://h/p?${query}`, `h/p?${query}`, `https://h/p?${query}#f`, `mailto:x?${query}`]) {
      let text = start
      for (let step = 0; step < 300; step++) {
        const at = random(text.length + 1)
        const cut = random(3) === 0 ? random(8) : 0
        const next = insert(text.slice(0, at) + text.slice(at + cut), at, pieces[random(pieces.length)])
        const rows = applied(text, next)
        if (rows !== null) expect(rows).toEqual(rowsFromUrl(next))
        text = rowsFromUrl(next).length >= 64 ? next : text
      }
    }
  })
})

describe('JSON body of the parameter rows', () => {
  it.each([
    ['index-like keys come first, in ascending order', rows(['b', '1'], ['2', 'x'], ['a', '3'], ['10', 'y']), '{"2":"x","10":"y","b":"1","a":"3"}'],
    ['a repeated key keeps its first place with the later value', rows(['a', '1'], ['b', '2'], ['a', '3']), '{"a":"3","b":"2"}'],
    ['empty and missing values are empty texts', rows(['a', ''], ['b', undefined]), '{"a":"","b":""}'],
    ['"01" and "-1" are no indices', rows(['x', '1'], ['01', '2'], ['-1', '3']), '{"x":"1","01":"2","-1":"3"}'],
    ['"__proto__" is a member like any other', rows(['__proto__', 'p']), '{"__proto__":"p"}'],
    ['values stay texts', rows(['n', '12'], ['t', 'true']), '{"n":"12","t":"true"}'],
  ])('%s', (_, input, json) => {
    expect(buildJsonBody(input)).toBe(json)
  })

  it('gives no body without a non-empty key', () => {
    expect(buildJsonBody(rows(['', 'v'], ['', '']))).toBeUndefined()
    expect(buildJsonBody([])).toBeUndefined()
  })

  it('sends each header row with a name and a value, in the table order, names given twice included', () => {
    const headers = buildHeaderList([
      ...rows(['Accept', 'a'], ['X-Empty', ''], ['', 'v'], ['accept', 'b'], ['Accept', 'c']),
      { KEY: 'X-Note', VALUE: 'n', NOTE: 'never sent' },
    ])
    expect(headers).toEqual([['Accept', 'a'], ['accept', 'b'], ['Accept', 'c'], ['X-Note', 'n']])
  })
})

describe('text too long for a one-line box', () => {
  const LIMIT = 524_288
  function paste(value, text, [start, end] = [value.length, value.length]) {
    const box = { tagName: 'INPUT', value, selectionStart: start, selectionEnd: end }
    let prevented = false
    let refused = 0
    const event = { target: box, clipboardData: { getData: () => text }, preventDefault: () => (prevented = true) }
    refuseOverlongText(() => refused++)(event)
    return [prevented, refused]
  }

  it.each([
    ['5,000,000 characters into an empty cell', '', 'x'.repeat(5_000_000), undefined, [true, 1]],
    ['a text that just fits', 'ab', 'x'.repeat(LIMIT - 2), undefined, [false, 0]],
    ['one character too many', 'ab', 'x'.repeat(LIMIT - 1), undefined, [true, 1]],
    ['a text replacing the selected part', 'a'.repeat(LIMIT), 'xyz', [0, 3], [false, 0]],
  ])('%s', (_, value, text, selection, outcome) => {
    expect(paste(value, text, selection)).toEqual(outcome)
  })
})
