import { describe, expect, it } from 'vitest'
import { extractJsonFragment, readJsonLenient } from '../src/response/lenientJson.js'
import { injectBaseHref, previewSandbox } from '../src/response/pagePreview.js'
import { isHttpUrl, looksLikeHtml, looksLikeJson } from '../src/response/textTests.js'
import { displayText, isSuccessStatus, sizeInKB } from '../src/response/responseView.js'
import { DECODE_PIECE_BYTES, readBodyText } from '../src/response/httpClient.js'

describe('lenient JSON', () => {
  it.each([
    ['plain JSON', '{"a":1}', { a: 1 }],
    ['a callback wrapper', 'cb({"a":[1,2]});', { a: [1, 2] }],
    ['a log prefix, and text after the first fragment', 'INFO: {"a":1} trailing {"b":2}', { a: 1 }],
    ['brackets and escaped quotes inside strings', 'x {"s":"}{\\"]","t":"\\\\"} y', { s: '}{"]', t: '\\' }],
    ['an array opened first counts only its own kind', 'r = [1, {"a": "]"}, 3] ', [1, { a: ']' }, 3]],
    ['a byte-order mark and white space', '\uFEFF  {"a":1}\n', { a: 1 }],
    ['a bare number', ' 123 ', 123],
    ['a JSON string', '"x"', 'x'],
  ])('%s', (_, text, value) => {
    expect(readJsonLenient(text).value).toEqual(value)
  })

  it.each([
    ['plain words', 'hello world'],
    ['an unbalanced fragment', 'cb({"a":1'],
    ['the empty text', ''],
    ['nothing at all', undefined],
  ])('raises the parse failure for %s', (_, text) => {
    expect(() => readJsonLenient(text)).toThrow(SyntaxError)
  })

  it('raises the failure of a fragment that does not parse', () => {
    expect(() => readJsonLenient('x {a:1} y')).toThrow(SyntaxError)
  })

  it.each([
    ['no bracket', 'abc', null],
    ['unbalanced', '{"a":{"b":1}', null],
    ['a string that never ends', '{"a":"}', null],
    ['the first complete fragment', 'a[1,[2]]b[3]', '[1,[2]]'],
    ['an escaped backslash before the closing quote', '{"a":"\\\\"}x', '{"a":"\\\\"}'],
  ])('fragment: %s', (_, text, fragment) => {
    expect(extractJsonFragment(text)).toBe(fragment)
  })
})

describe('text tests', () => {
  it.each([
    [looksLikeJson, ' \n[1]', true],
    [looksLikeJson, 'x{', false],
    [looksLikeJson, 42, false],
    [looksLikeHtml, '  <!DOCTYPE HTML><p>', true],
    [looksLikeHtml, '<Body>', true],
    [looksLikeHtml, '<header>', true],
    [looksLikeHtml, '<div>', false],
    [isHttpUrl, 'HTTPS://h', true],
    [isHttpUrl, 'ftp://h', false],
    [isHttpUrl, null, false],
  ])('%o(%j) is %s', (test, value, expected) => {
    expect(test(value)).toBe(expected)
  })
})

describe('base address of a preview document', () => {
  const url = 'https://h/p/q?x=1&y=2'
  it.each([
    ['after the first head tag, written back in lower case', '<HTML><HEAD lang="x"><title>t</title></HEAD>', `<HTML><head lang="x"><base href="https://h/p/q?x=1&amp;y=2"><title>t</title></HEAD>`],
    ['a header tag that comes first matches too', '<header>h</header><head></head>', '<header><base href="https://h/p/q?x=1&amp;y=2">h</header><head></head>'],
    ['in front of a text without head', '<p>x</p>', '<base href="https://h/p/q?x=1&amp;y=2"><p>x</p>'],
  ])('%s', (_, html, expected) => {
    expect(injectBaseHref(html, url)).toBe(expected)
  })

  it('leaves the text alone with a base element or without an address', () => {
    expect(injectBaseHref('<head><base href="/"></head>', url)).toBe('<head><base href="/"></head>')
    expect(injectBaseHref('<head></head>', '')).toBe('<head></head>')
  })

  it('never gives a document made from a response the page origin', () => {
    expect(previewSandbox('blob:larkspur://localhost/1')).not.toContain('allow-same-origin')
    expect(previewSandbox('https://h/')).toContain('allow-same-origin')
    for (const url of ['blob:x', 'https://h/']) expect(previewSandbox(url)).not.toContain('allow-top-navigation')
  })
})

describe('response view helpers', () => {
  it.each([
    ['a text', 'x', 'x'],
    ['null', null, ''],
    ['an object', { a: [1] }, '{\n  "a": [\n    1\n  ]\n}'],
    ['a number', 5, '5'],
    ['a boolean', false, 'false'],
    ['picture data', new Blob(['x']), '"[object Blob]"'],
    ['a failure', new SyntaxError('bad'), 'SyntaxError: bad'],
  ])('文本 shows %s', (_, value, text) => {
    expect(displayText(value)).toBe(text)
  })

  it.each([
    ['1536', '1.50'],
    ['0', '0.00'],
    ['', '0.00'],
    ['x', null],
  ])('content-length %j is %s KB', (value, size) => {
    expect(sizeInKB(value)).toBe(size)
  })

  it.each([
    [200, false, true],
    [299, false, true],
    [304, false, false],
    ['ERR', false, false],
    ['WS', true, true],
    ['WS', false, false],
  ])('status %j (socket connected %s) is success: %s', (status, connected, expected) => {
    expect(isSuccessStatus(status, connected)).toBe(expected)
  })
})

describe('reading a body as text', () => {
  const answer = (bytes) => ({ arrayBuffer: async () => bytes.buffer })

  it('decodes a large body over turns of the event loop, with characters across piece borders whole', async () => {
    const text = 'x'.repeat(DECODE_PIECE_BYTES - 1) + '中文'.repeat(1000) + '{"end":true}'
    const bytes = new TextEncoder().encode('\uFEFF' + text)
    let turns = 0
    const timer = setInterval(() => turns++, 0)
    try {
      expect(await readBodyText(answer(bytes), 'application/json')).toBe(text)
    } finally {
      clearInterval(timer)
    }
    expect(turns).toBeGreaterThan(0)
  })

  it('decodes a small body at once, GBK when the type says so', async () => {
    const gbk = new Uint8Array([0xd6, 0xd0, 0xce, 0xc4])
    expect(await readBodyText(answer(gbk), 'text/plain; charset=GBK')).toBe('中文')
    expect(await readBodyText(answer(new TextEncoder().encode('\uFEFFok')), null)).toBe('ok')
  })
})
