// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { collectJsonImages } from '../src/images/imageDiscovery.js'
import { beautifyHtml } from '../src/response/codeFormat.js'
import { JsonText } from '../src/response/exactJson.js'
import { prepareLargeBody } from '../src/response/largeBody.js'
import { BUSY_LOOK_DELAY_MS } from '../src/request/useRequestEditor.js'
import { BEAUTIFY_LIMIT, bodyViewKind, JSON_EDITOR_LIMIT, needsLightView } from '../src/response/responseView.js'
import { blobText, facilityResponse, makePage } from './pageHarness.js'

beforeEach(() => localStorage.clear())

/** A page whose facility answers with the given response (or failure) and records what it was asked. */
function pageAnswering(answer) {
  const requests = []
  const windows = []
  const send = async (url, options) => {
    requests.push([url, options])
    if (answer instanceof Error || typeof answer === 'string') throw answer
    return facilityResponse(answer)
  }
  const made = makePage({ send, openWindow: (options) => windows.push(options) })
  made.page.reloadEntries()
  return { ...made, requests, windows }
}

async function sendWith(made, { method = 'GET', url = 'https://h/p', body = [], headers = [] } = {}) {
  const entry = made.page.currentEntry.value
  Object.assign(entry, { selectValue: method, BodyTableArr: body, HeaderTableArr: headers })
  made.page.urlText.value = url
  await made.page.sendHttpRequest(entry)
}

describe('sending', () => {
  describe('the busy look', () => {
    beforeEach(() => vi.useFakeTimers())
    afterEach(() => vi.useRealTimers())

    it('is not drawn for a quick answer, is drawn once a request has run a while, and ends with it', async () => {
      let answer
      const made = pageAnswering({ headers: { 'content-type': 'text/plain' }, body: 'ok' })
      const quick = sendWith(made)
      expect([made.page.busy.value, made.page.busyShown.value]).toEqual([true, false])
      await quick
      vi.advanceTimersByTime(BUSY_LOOK_DELAY_MS * 2)
      expect([made.page.busy.value, made.page.busyShown.value]).toEqual([false, false])

      const slow = makePage({ send: () => new Promise((resolve) => (answer = resolve)) })
      slow.page.reloadEntries()
      const sending = sendWith(slow)
      vi.advanceTimersByTime(BUSY_LOOK_DELAY_MS - 1)
      expect([slow.page.busy.value, slow.page.busyShown.value]).toEqual([true, false])
      vi.advanceTimersByTime(1)
      expect([slow.page.busy.value, slow.page.busyShown.value]).toEqual([true, true])
      answer(facilityResponse({ headers: { 'content-type': 'text/plain' }, body: 'ok' }))
      await sending
      expect([slow.page.busy.value, slow.page.busyShown.value]).toEqual([false, false])
    })
  })

  it('取消 ends a request that never answers at once, says so, and never shows its late answer', async () => {
    let answer
    let signal
    const made = makePage({
      send: (url, options) => {
        signal = options.signal
        return new Promise((resolve) => (answer = resolve))
      },
    })
    made.page.reloadEntries()
    const sending = sendWith(made)
    expect(made.page.busy.value).toBe(true)
    made.page.cancelRequest()
    const p = made.page
    expect([signal.aborted, p.busy.value, p.currentStatus.value, p.responseBody.value, p.responseShown.value])
      .toEqual([true, false, { status: 'ERR', statusText: '已取消' }, '请求已取消', true])
    answer(facilityResponse({ headers: { 'content-type': 'text/plain' }, body: 'late' }))
    await sending
    expect([p.currentStatus.value.statusText, p.responseBody.value]).toEqual(['已取消', '请求已取消'])
  })

  it('warns about an empty address and sends nothing', () => {
    const made = pageAnswering({})
    made.page.urlText.value = ''
    made.page.sendOrConnect()
    expect(made.shown).toEqual([['warning', '地址不能为空', 2500]])
    expect(made.requests).toEqual([])
  })

  it('sends a POST with the JSON body and adds the content type unless a row names one in any case', async () => {
    const made = pageAnswering({ headers: { 'content-type': 'text/plain' }, body: 'ok' })
    const rows = [{ KEY: 'b', VALUE: '1' }, { KEY: '2', VALUE: '' }, { KEY: 'a', VALUE: 'x', NOTE: 'n' }]
    await sendWith(made, { method: 'POST', url: 'https://h/p?b=1', body: rows, headers: [{ KEY: 'CONTENT-TYPE', VALUE: 'text/x' }, { KEY: 'X-Empty', VALUE: '' }] })
    await sendWith(made, { method: 'POST', body: rows, headers: [{ KEY: 'content-type', VALUE: 'text/y' }] })
    await sendWith(made, { method: 'POST', body: [{ KEY: '', VALUE: 'v' }] })
    await sendWith(made, { method: 'GET', body: rows })
    await sendWith(made, { method: 'POST', body: rows, headers: [{ KEY: 'X-A', VALUE: '1' }] })
    expect(made.requests.at(-1)[1].headers).toEqual([['X-A', '1'], ['Content-Type', 'application/json']])
    made.requests.pop()
    expect(made.requests.map(([url, { signal, ...options }]) => [url, options])).toEqual([
      ['https://h/p?b=1', { method: 'POST', headers: [['CONTENT-TYPE', 'text/x']], body: '{"2":"","b":"1","a":"x"}' }],
      ['https://h/p', { method: 'POST', headers: [['content-type', 'text/y']], body: '{"2":"","b":"1","a":"x"}' }],
      ['https://h/p', { method: 'POST', headers: [] }],
      ['https://h/p', { method: 'GET', headers: [] }],
    ])
  })

  it('shows a failure of the facility as "ERR" with "请求失败" and its text, and ends busy', async () => {
    const made = pageAnswering({ headers: { 'content-type': 'image/png', 'content-length': '3' }, body: new Uint8Array([1, 2, 3]) })
    await sendWith(made)
    expect(made.page.sizeKB.value).toBe('0.00')
    const failing = makePage({ send: async () => { throw 'error sending request: connection refused' } })
    failing.page.reloadEntries()
    await sendWith(failing)
    const p = failing.page
    expect([p.currentStatus.value, p.responseBody.value, p.contentType.value, p.sizeKB.value, p.busy.value, p.responseShown.value])
      .toEqual([{ status: 'ERR', statusText: '请求失败' }, '请求未能完成（error sending request: connection refused）', null, null, false, true])
    expect(p.responseHeaders.value).toEqual([])
  })

  it.each([
    ['a failure the webview raises', new TypeError('Type error'), '请求未能发出', '请求未能发出（Type error）'],
    ['a scheme the facility refuses', 'the scheme of ftp://h/ is not supported', '请求失败', '地址必须以 http:// 或 https:// 开头（the scheme of ftp://h/ is not supported）'],
    ['the cap on a held body', 'the response body is longer than 256 MiB, more than is held in memory; the request was stopped', '请求失败', '响应体超过 256 MiB，超出内存中可保存的大小，请求已停止'],
    ['a request head libcurl cannot hold', 'Out of memory', '请求失败', '请求头过长或请求过大，无法发送（Out of memory）'],
  ])('says in Chinese what failed: %s', async (_, failure, status, body) => {
    const made = pageAnswering(failure)
    await sendWith(made)
    expect([made.page.currentStatus.value.statusText, made.page.responseBody.value]).toEqual([status, body])
  })

  it.each([
    ['a name that is no token', { KEY: 'X Bad', VALUE: 'v' }, '请求头名称“X Bad”无效：只能由英文字母、数字和 !#$%&\'*+-.^_`|~ 组成'],
    ['a value beyond Latin-1', { KEY: 'X-Name', VALUE: 'é名前' }, '请求头“X-Name”的值含有不能发送的字符“名”：请求头的值只能使用 Latin-1 字符'],
    ['a line break in a value', { KEY: 'X-A', VALUE: 'a\r\nb' }, '请求头“X-A”的值不能含有换行或空字符'],
  ])('refuses a header row before sending, in Chinese: %s', async (_, row, text) => {
    const made = pageAnswering({})
    await sendWith(made, { headers: [row] })
    expect(made.requests).toEqual([])
    expect([made.page.currentStatus.value, made.page.responseBody.value, made.page.busy.value]).toEqual([{ status: 'ERR', statusText: text }, text, false])
  })

  it('says an address must start with http:// or https:// and sends nothing', () => {
    const made = pageAnswering({})
    made.page.urlText.value = '127.0.0.1:8080/echo'
    made.page.sendOrConnect()
    expect(made.shown).toEqual([['warning', '地址必须以 http:// 或 https:// 开头', 2500]])
    expect(made.requests).toEqual([])
  })
})

describe('handling the response', () => {
  it('lists the headers, one row per cookie, and reads the size and the time', async () => {
    const made = pageAnswering({
      status: 404,
      statusText: 'Not Found',
      url: 'https://h/final',
      headers: { 'Content-Type': 'application/json', 'Content-Length': '1536', 'set-cookie': ['a=1', 'b=2'], 'X-A': ['1', '2'] },
      body: '{"a":1}',
    })
    await sendWith(made)
    const p = made.page
    expect(p.currentStatus.value).toEqual({ status: 404, statusText: 'Not Found', url: 'https://h/final' })
    expect(p.responseHeaders.value).toEqual([
      { key: 'content-length', value: '1536' },
      { key: 'content-type', value: 'application/json' },
      { key: 'set-cookie', value: 'a=1' },
      { key: 'set-cookie', value: 'b=2' },
      { key: 'x-a', value: '1, 2' },
    ])
    expect([p.sizeKB.value, p.elapsedMs.value, p.busy.value]).toEqual(['1.50', 10, false])
  })

  it.each([
    ['a callback wrapper', 'application/json; charset=utf-8', 'cb({"img":"https://h/a.png"})', new JsonText('{\n  "img": "https://h/a.png"\n}'), [], 1],
    ['numbers and duplicate keys as sent', 'application/json', '{"big":12345678901234567890,"a":0.0,"a":1e400}', new JsonText('{\n  "big": 12345678901234567890,\n  "a": 0.0,\n  "a": 1e400\n}'), [], 0],
    ['plain words as JSON', 'application/json', 'hello', 'hello', [['warning', 'JSON解析失败，已显示原始文本', 2500]], 0],
    ['an empty JSON body', 'text/json', '', 'error', [['warning', 'JSON解析失败，已显示原始文本', 2500]], 0],
    ['JSON-looking plain text that does not parse', 'text/plain', '{oops', '{oops', [], 0],
    ['JSON plain text', 'text/plain', ' [1.50]', new JsonText('[\n  1.50\n]'), [], 0],
    ['plain text', 'text/plain', 'just text', 'just text', [], 0],
    ['a problem document', 'application/problem+json', '{"a":1}', { error: '未知格式' }, [], 0],
    ['XML', 'application/xml', '<a/>', { error: '未知格式' }, [], 0],
    ['no content type', undefined, 'x', { error: '未知格式' }, [], 0],
    ['no content type and no body', undefined, '', new JsonText(''), [], 0],
  ])('%s', async (_, type, body, shownBody, notices, pictures) => {
    const made = pageAnswering({ headers: type ? { 'content-type': type } : {}, body })
    await sendWith(made)
    const value = made.page.responseBody.value
    if (shownBody === 'error') expect(value).toBeInstanceOf(SyntaxError)
    else expect(value).toEqual(shownBody)
    expect(made.shown).toEqual(notices)
    expect(made.page.imageList.value).toHaveLength(pictures)
    expect(made.page.previewUrl.value).toBeNull()
  })

  const latin1 = (text) => Uint8Array.from(text, (char) => char.charCodeAt(0))
  it.each([
    [204, 'application/json', new JsonText('')],
    [304, 'text/html', ''],
  ])('shows an empty body for a %i answer typed %s', async (status, type, shown) => {
    const made = pageAnswering({ status, headers: { 'content-type': type } })
    await sendWith(made)
    expect([made.page.responseBody.value, made.page.previewUrl.value, made.shown]).toEqual([shown, null, []])
  })

  it.each([
    ['ISO-8859-1', 'text/plain; charset=ISO-8859-1', latin1('café naïve'), 'café naïve'],
    ['windows-1252, quoted', 'text/plain;charset="windows-1252"', latin1('naïve'), 'naïve'],
    ['gbk in lower case', 'text/plain; charset=gbk', new Uint8Array([0xc4, 0xe3, 0xba, 0xc3]), '你好'],
    ['GBK in HTML', 'text/html; Charset=GBK', new Uint8Array([0xc4, 0xe3]), '你'],
    ['JSON in latin1', 'application/json; charset=latin1', latin1('{"n":"é"}'), new JsonText('{\n  "n": "é"\n}')],
    ['no charset: UTF-8', 'text/plain', new TextEncoder().encode('名'), '名'],
    ['a label no decoder knows: UTF-8', 'text/plain; charset=x-nothing', new TextEncoder().encode('名'), '名'],
  ])('decodes by the declared charset: %s', async (_, type, body, shown) => {
    const made = pageAnswering({ headers: { 'content-type': type }, body })
    await sendWith(made)
    expect(made.page.responseBody.value).toEqual(shown)
  })

  it('previews a GET page by its remote address and offers a window for it', async () => {
    const made = pageAnswering({ url: 'https://h/page', headers: { 'content-type': 'text/html; charset=utf-8' }, body: '<html><head></head><body><div><img src="/a.png"></div></body></html>' })
    await sendWith(made)
    const p = made.page
    expect(p.previewUrl.value).toBe('https://h/page')
    expect(p.responseBody.value).toContain('<body>\n\t\t<div><img src="/a.png"></div>\n</body>')
    expect(p.imageList.value.map((card) => card.url)).toEqual(['https://h/a.png'])
    p.openPagePreviewWindow()
    expect(made.windows).toHaveLength(1)
    expect(made.windows[0]).toMatchObject({ title: '页面预览', url: 'https://h/page', width: 1000, height: 700, decorations: true, visible: true })
    expect(made.windows[0].label).toMatch(/^pagepreview_apitest_[0-9a-z]{8,10}$/)
  })

  it('previews a POST page as a document of its own with a base address, revoked when replaced, never in a window', async () => {
    const made = pageAnswering({ url: 'https://h/p/q', headers: { 'content-type': 'application/xhtml+xml' }, body: '<head></head><body>x</body>' })
    await sendWith(made, { method: 'POST' })
    const p = made.page
    expect(p.previewUrl.value).toBe('blob:test/1')
    expect(made.urls.made[0].type).toBe('text/html;charset=utf-8')
    expect(await blobText(made.urls.made[0])).toBe('<head><base href="https://h/p/q"></head><body>x</body>')
    p.openPagePreviewWindow()
    expect(made.windows).toEqual([])
    await sendWith(made, { method: 'POST' })
    expect(made.urls.revoked).toEqual(['blob:test/1'])
    p.selectEntry(p.currentEntry.value, 0)
    expect([p.previewUrl.value, made.urls.revoked]).toEqual([null, ['blob:test/1', 'blob:test/2']])
    expect([p.currentStatus.value, p.responseShown.value, p.sizeKB.value, p.elapsedMs.value]).toEqual([null, false, null, null])
  })

  it('previews HTML-looking plain text unbeautified', async () => {
    const made = pageAnswering({ headers: { 'content-type': 'text/plain' }, body: '<!DOCTYPE html><p><img src="x.gif">' })
    await sendWith(made)
    expect(made.page.responseBody.value).toBe('<!DOCTYPE html><p><img src="x.gif">')
    expect(made.page.previewUrl.value).toBe('https://h/p')
    expect(made.page.imageList.value.map((card) => card.path)).toEqual(['HTML.img[src][0].src'])
  })

  it('shows a picture response as data with one card, ending busy before the card is ready', async () => {
    const made = pageAnswering({ headers: { 'content-type': 'image/png' }, body: new Uint8Array([137, 80, 78, 71]) })
    await sendWith(made)
    const p = made.page
    expect(p.responseBody.value).toBeInstanceOf(Blob)
    expect(p.busy.value).toBe(false)
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(p.imageDataUrl.value).toBe('data:image/png;base64,iVBORw==')
    expect(p.imageList.value).toEqual([{ path: 'Body', url: 'data:image/png;base64,iVBORw==', type: 'image/png', fitMode: 'cover', loadError: false }])
  })

  // no time limit of its own: under load the parse and the walk take seconds here
  it('keeps a 20 MB JSON response whole, in the light view, and walks it for pictures', { timeout: 120_000 }, async () => {
    const rows = Array.from({ length: 200_000 }, (_, i) => ({ id: i, name: `item ${i} with some padding text`, avatar: `https://h/a/${i}` }))
    const body = JSON.stringify({ rows })
    expect(body.length).toBeGreaterThan(15_000_000)
    const made = pageAnswering({ headers: { 'content-type': 'application/json' }, body })
    await sendWith(made)
    expect(made.page.responseBody.value).toBe(JSON.stringify({ rows }, null, 2))
    expect([made.page.bodyLength.value, made.page.lightBody.value]).toEqual([body.length, true])
    expect(needsLightView(bodyViewKind('application/json'), made.page.bodyLength.value)).toBe(true)
    expect(made.page.imageList.value).toHaveLength(200_000)
  })
})

describe('a deeply nested JSON body', () => {
  const deep = '['.repeat(5000) + '"https://h/deep.png"' + ']'.repeat(5000)
  it('is shown read-only as received, never indented, with its pictures', async () => {
    const made = pageAnswering({ headers: { 'content-type': 'application/json' }, body: deep })
    await sendWith(made)
    const p = made.page
    await waitUntil(() => p.imageList.value.length === 1)
    expect([p.responseBody.value, p.lightBody.value]).toEqual([deep, true])
    expect(p.preparedBody.value).toMatchObject({ raw: true, format: 'JSON' })
    expect(p.preparedBody.value.rows.count).toBe(Math.ceil(deep.length / 2000))
    expect(p.busy.value).toBe(false)
  })

  it('shows a small value whose indented text is too long for the editor in the read-only view', async () => {
    const wide = JSON.stringify(Array.from({ length: 3000 }, () => JSON.parse('['.repeat(40) + '0' + ']'.repeat(40))))
    expect(wide.length).toBeLessThan(JSON_EDITOR_LIMIT)
    const made = pageAnswering({ headers: { 'content-type': 'application/json' }, body: wide })
    await sendWith(made)
    expect(made.page.lightBody.value).toBe(true)
    expect(needsLightView('json', 1)).toBe(false)
  })
})

describe('an HTML body by its shape', () => {
  const closedTags = (tag, depth) => `<${tag}>`.repeat(depth) + `</${tag}>`.repeat(depth)
  const list = `<ul>${'<li>item'.repeat(30_000)}</ul>`
  // indented: the code view's text, or the read-only view where it is too long for the code view; raw: read-only
  // as received with its rows; received: as received because the text itself is long
  it.each([
    ['a flat page', '<html><body><div><p>x</p></div></body></html>', 'indented'],
    ['a list whose indented text is too long for the code view', list, 'indented'],
    ['blocks nested 1,000 deep', closedTags('div', 1000), 'raw'],
    ['blocks never closed, 1,000 deep', '<div>'.repeat(1000), 'raw'],
    ['a text too long to indent', `<pre>${'x'.repeat(BEAUTIFY_LIMIT)}</pre>`, 'received'],
  ])('%s', async (_, body, shown) => {
    const made = pageAnswering({ headers: { 'content-type': 'text/html' }, body })
    await sendWith(made, { method: 'POST' })
    const p = made.page
    expect(await blobText(made.urls.made[0])).toContain(body) // the 页面 preview is the answer as received
    expect(p.busy.value).toBe(false)
    const text = shown === 'indented' ? beautifyHtml(body) : body
    expect([p.responseBody.value, p.bodyLength.value, p.lightBody.value]).toEqual([text, text.length, shown === 'raw'])
    if (shown === 'raw') expect(p.preparedBody.value).toMatchObject({ body, raw: true, format: 'HTML' })
    if (shown === 'indented') expect(needsLightView('code', text.length)).toBe(body === list)
  })
})

describe('a large body made ready away from the page', () => {
  // Stands in for the worker: decodes and prepares at once, and hands the pictures over when the test says.
  function preparingPage(answer) {
    const pictures = {}
    const prepareLarge = async (bytes, how) => {
      const { value, ...prepared } = prepareLargeBody(new TextDecoder(how.encoding).decode(bytes), how)
      if (value !== undefined) prepared.images = new Promise((resolve) => (pictures.deliver = () => resolve(collectJsonImages(value))))
      return prepared
    }
    const made = makePage({ send: async () => (typeof answer === 'function' ? answer() : facilityResponse(answer)), prepareLarge })
    made.page.reloadEntries()
    return { ...made, pictures }
  }
  const largeJson = () => JSON.stringify({ rows: Array.from({ length: 20_000 }, (_, i) => ({ id: i, avatar: `https://h/a/${i}.png` })) })

  it('shows JSON as its indented text with its rows, ends busy, then lists the pictures', async () => {
    const body = `callback(${largeJson()})`
    const made = preparingPage({ headers: { 'content-type': 'application/json' }, body })
    const sending = sendWith(made)
    await waitUntil(() => made.pictures.deliver)
    const p = made.page
    expect(p.busy.value).toBe(false)
    expect(p.responseBody.value).toBe(JSON.stringify(JSON.parse(body.slice(9, -1)), null, 2))
    expect(p.preparedBody.value.body).toBe(p.responseBody.value)
    expect(p.bodyLength.value).toBe(body.length)
    expect(p.imageList.value).toEqual([])
    made.pictures.deliver()
    await sending
    expect(p.imageList.value).toHaveLength(20_000)
  })

  it('keeps the next request busy while the pictures of the one before come in', async () => {
    let answers = 0
    let release
    const made = preparingPage(() =>
      ++answers === 1
        ? facilityResponse({ headers: { 'content-type': 'application/json' }, body: largeJson() })
        : new Promise((resolve) => (release = () => resolve(facilityResponse({ headers: { 'content-type': 'text/plain' }, body: 'ok' })))),
    )
    const first = sendWith(made)
    await waitUntil(() => made.pictures.deliver)
    const second = sendWith(made)
    made.pictures.deliver()
    await first
    expect(made.page.busy.value).toBe(true)
    release()
    await second
    expect(made.page.busy.value).toBe(false)
    expect(made.page.responseBody.value).toBe('ok')
  })

  it.each([
    ['a JSON type warns and shows the text as it came', 'application/json', [['warning', 'JSON解析失败，已显示原始文本', 2500]]],
    ['a text type that looks like JSON shows the text without a notice', 'text/plain', []],
  ])('a body that does not parse: %s', async (_, type, notices) => {
    const body = '[' + 'x'.repeat(500_000)
    const made = preparingPage({ headers: { 'content-type': type }, body })
    await sendWith(made)
    expect(made.page.responseBody.value).toBe(body)
    expect(made.page.preparedBody.value.rows.count).toBe(251) // one line of 500,001 characters in rows of 2,000
    expect(made.shown).toEqual(notices)
    expect(made.page.busy.value).toBe(false)
  })
})

async function waitUntil(test) {
  for (let tries = 0; !test(); tries++) {
    if (tries > 1000) throw new Error('never happened')
    await new Promise((resolve) => setTimeout(resolve, 1))
  }
}
