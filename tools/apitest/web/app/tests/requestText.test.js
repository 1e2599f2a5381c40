import { describe, expect, it } from 'vitest'
import { buildQueryString, rowsFromUrl, urlFromRows } from '../src/request/queryString.js'
import { buildHeaderObject, buildJsonBody } from '../src/response/jsonBody.js'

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

  it('sends headers with a name and a value only; the later of two exact names wins', () => {
    const headers = buildHeaderObject([
      ...rows(['Accept', 'a'], ['X-Empty', ''], ['', 'v'], ['accept', 'b'], ['Accept', 'c']),
      { KEY: 'X-Note', VALUE: 'n', NOTE: 'never sent' },
    ])
    expect({ ...headers }).toEqual({ Accept: 'c', accept: 'b', 'X-Note': 'n' })
  })
})
