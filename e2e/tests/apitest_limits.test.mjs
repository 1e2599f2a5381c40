// The API tester's page in the real program at its limits: a WebSocket server that never answers the handshake,
// a 100 MB WebSocket message, deeply nested JSON and HTML bodies, a long failure text in the status line, an address with a
// fragment, and a parameter table of thousands of rows. The page must stay usable through all of them.
import net from 'node:net'
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { WebSocketServer } from 'ws'
import { clickElement, textsOf, waitForElement, waitForText } from '../lib/elements.mjs'
import { sleep, waitFor } from '../lib/wait.mjs'
import { pageProcess, processCpuMs } from '../lib/web_process.mjs'
import {
  chooseMethod,
  fillRow,
  openRequestTab,
  openResponseTab,
  PAGE_WAIT,
  send,
  setUrl,
  skipWithoutTester,
  startApiServer,
  startTester,
  typeInto,
} from '../lib/apitest_page.mjs'

// Waits that cover a 100 MB message crossing the loopback and the web process on a loaded machine.
const LONG_WAIT = { timeoutMs: 180_000 }
const HUNDRED_MB = 100 * 1024 * 1024

const nested = (depth, inner) => '['.repeat(depth) + inner + ']'.repeat(depth)
// about 10 KB nested 5,000 deep, and about 600 KB nested 100,000 deep
const DEEP_SMALL = nested(5000, '"end"')
const DEEP_LARGE = nested(100_000, JSON.stringify('x'.repeat(400_000)))
// HTML 5,000 deep (about 54 KB closed, 25 KB never closed) and 100,000 deep never closed (about 500 KB)
const HTML_DEEP = {
  '/html-closed': '<div>'.repeat(5000) + '</div>'.repeat(5000),
  '/html-open': '<div>'.repeat(5000),
  '/html-open-large': '<div>'.repeat(100_000),
}
// a flat page of about 250 KB: too large for the editable code view, it shows read-only, highlighted
const HTML_FLAT = `<html><body>${'<div class="row"><span>item</span><a href="/x">link</a><p>text text</p></div>\n'.repeat(3200)}</body></html>`

let server
let silent
let sockets
let tester
let session

// A server that accepts TCP connections and never answers; it keeps every connection and sees it end.
function startSilentServer() {
  const peers = []
  const server = net.createServer((peer) => {
    const held = { peer, ended: false }
    peers.push(held)
    peer.on('close', () => (held.ended = true)).resume()
  })
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `ws://127.0.0.1:${server.address().port}/never`,
        peers,
        close: () =>
          new Promise((done) => {
            for (const { peer } of peers) peer.destroy()
            server.close(() => done())
          }),
      }),
    ),
  )
}

// A WebSocket server that sends one text message of 100 MB when a client connects.
function startFloodServer() {
  const wss = new WebSocketServer({ host: '127.0.0.1', port: 0 })
  const closes = []
  wss.on('connection', (socket) => {
    socket.send('y'.repeat(HUNDRED_MB))
    socket.on('close', (code) => closes.push(code))
  })
  return new Promise((resolve) =>
    wss.on('listening', () =>
      resolve({
        url: `ws://127.0.0.1:${wss.address().port}/flood`,
        closes,
        close: () =>
          new Promise((done) => {
            for (const client of wss.clients) client.terminate()
            wss.close(() => done())
          }),
      }),
    ),
  )
}

before(async () => {
  if (skipWithoutTester) return
  silent = await startSilentServer()
  sockets = await startFloodServer()
  server = await startApiServer({
    '/get': () => ({ type: 'text/plain', body: 'ok' }),
    '/small': () => ({ type: 'application/json', body: '{"a":[1,2]}' }),
    '/deep-small': () => ({ type: 'application/json', body: DEEP_SMALL }),
    '/deep-large': () => ({ type: 'application/json', body: DEEP_LARGE }),
    ...Object.fromEntries(Object.entries(HTML_DEEP).map(([path, body]) => [path, () => ({ type: 'text/html; charset=utf-8', body })])),
    '/html-flat': () => ({ type: 'text/html; charset=utf-8', body: HTML_FLAT }),
  })
  tester = await startTester('apitest-limits')
  session = tester.session
})

after(async () => {
  await tester?.stop()
  await server?.close()
  await silent?.close()
  await sockets?.close()
})

const logLines = () => textsOf(session, '.socketLog .logEntry')
const actionText = async () => (await textsOf(session, '.actionButton'))[0]

// Milliseconds of processor time per second that the page's web process spends over a few seconds.
async function webProcessLoad(seconds) {
  const web = pageProcess(tester.program.child.pid)
  const before = processCpuMs(web).all
  await sleep(seconds * 1000) // the span the load is measured over
  return (processCpuMs(web).all - before) / seconds
}

async function newSocketEntry(url) {
  await clickElement(session, '#addApi', PAGE_WAIT)
  await chooseMethod(session, 'WebSocket')
  await setUrl(session, url)
  await clickElement(session, '.actionButton', PAGE_WAIT) // 连接
}

test('a server that never answers the handshake: 断开 is offered, nothing covers or spins, and 断开 leaves it', { skip: skipWithoutTester }, async () => {
  await newSocketEntry(silent.url)
  await waitFor(() => silent.peers.length === 1, { ...PAGE_WAIT, what: 'the connection at the server' })
  await waitForText(session, '.socketState', '连接中', PAGE_WAIT)
  await waitFor(async () => (await actionText()) === '断开', { ...PAGE_WAIT, what: '断开 while connecting' })
  await sleep(500) // longer than the page waits before it looks busy
  assert.equal(await session.executeScript('return document.querySelectorAll(".busyOverlay, animateTransform").length'), 0)
  // the page idles while it waits: well under a tenth of a core (it burnt more than half of one under the cover)
  const load = await webProcessLoad(4)
  assert.ok(load < 100, `the web process spent ${load.toFixed(0)} ms a second while the connection waited`)

  await clickElement(session, '.actionButton', PAGE_WAIT) // 断开
  await waitForText(session, '.socketState', '未连接', PAGE_WAIT)
  const lines = await logLines()
  assert.match(lines.at(-1), /^close.*已手动断开连接$/s)
  assert.equal(lines.length, 2)
  assert.equal(await actionText(), '连接')
  await waitFor(() => silent.peers[0].ended, { ...PAGE_WAIT, what: 'the connection closed at the server' })
})

test('a 100 MB text message is logged cut, with its full size, and 断开 still works', { skip: skipWithoutTester }, async () => {
  await newSocketEntry(sockets.url)
  const received = await waitFor(
    async () => (await logLines()).find((line) => line.startsWith('receive')) ?? null,
    { ...LONG_WAIT, what: 'the message in the log' },
  )
  assert.match(received, /消息共 104,857,600 个字符，此处只显示前 20,000 个/)
  assert.ok(received.length < 21_000, `the log entry holds ${received.length} characters`)
  // the page answers at once again: a script runs and the log box scrolls
  const started = Date.now()
  await session.executeScript('document.querySelector(".socketLog").scrollTop = 0')
  assert.ok(Date.now() - started < 5000)
  await clickElement(session, '.actionButton', PAGE_WAIT) // 断开
  await waitForText(session, '.socketState', '未连接', PAGE_WAIT)
  assert.match((await logLines()).at(-1), /已手动断开连接$/)
  await waitFor(() => sockets.closes.length === 1, { ...PAGE_WAIT, what: 'the close at the server' })
})

// In the page: presses Send and measures the longest wait of a 1 ms timer until the body shows read-only (its
// rows drawn, the first holding \`row\`, the note holding \`note\`), the page is no longer busy, and two frames have
// been drawn.
const MEASURE_SEND = `
const [row, note, done] = arguments;
let longestGap = 0, last = performance.now(), running = true;
const tick = () => { const now = performance.now(); longestGap = Math.max(longestGap, now - last); last = now; if (running) setTimeout(tick, 1) };
setTimeout(tick, 1);
const old = document.querySelector('.statusLine');
if (old) old.dataset.e2eOld = '1';
// the answer's status line, no cover, and the answer's rows (the view shows the emptied body while it is read)
const shown = () => document.querySelector('.statusLine:not([data-e2e-old])') && !document.querySelector('.busyOverlay') &&
  document.querySelector('.largeText .largeRow')?.textContent.includes(row) && document.querySelector('.largeNote').textContent.includes(note) &&
  !document.querySelector('.largeNote').textContent.includes('正在准备显示');
const start = performance.now();
document.querySelector('.actionButton').click();
const check = () => {
  if (performance.now() - start > 120000) { running = false; return done({ error: 'not shown' }) }
  if (!shown()) return void setTimeout(check, 5);
  requestAnimationFrame(() => requestAnimationFrame(() => {
    running = false;
    done({ ms: performance.now() - start, gap: longestGap, note: document.querySelector('.largeNote').textContent });
  }));
};
setTimeout(check, 5);`

test('deeply nested JSON bodies show read-only as received without stalling the page', { skip: skipWithoutTester }, async (t) => {
  await clickElement(session, '#addApi', PAGE_WAIT)
  // a first answer makes the JSON editor, which takes its own while (not what is measured here)
  await setUrl(session, `${server.origin}/small`)
  await send(session)
  for (const path of ['/deep-small', '/deep-large']) {
    await setUrl(session, `${server.origin}${path}`)
    const result = await session.executeAsyncScript(MEASURE_SEND, ['[[[', ''], 150_000)
    assert.equal(result.error, undefined, `${path}: ${result.error}`)
    t.diagnostic(`${path}: shown after ${result.ms.toFixed(0)} ms, longest stall ${result.gap.toFixed(0)} ms`)
    // a generous bound for a loaded machine: before, the page stalled for 30 and 70 seconds
    assert.ok(result.gap < 1500, `${path}: the page stalled for ${result.gap.toFixed(0)} ms`)
    assert.match(result.note, /只读/)
    const firstRow = (await textsOf(session, '.largeText .largeRow'))[0]
    assert.ok(firstRow.startsWith('1[[[[['), `${path}: the first row shows ${firstRow.slice(0, 20)}`)
  }
})

test('deeply nested and large HTML bodies show read-only without stalling the page', { skip: skipWithoutTester }, async (t) => {
  await clickElement(session, '#addApi', PAGE_WAIT)
  await chooseMethod(session, 'POST') // the 页面 tab then previews the answer itself
  // each body's first row, its size as its note gives it, and whether it is shown as received for its nesting or
  // read-only for its length (the flat page indented)
  const cases = [
    ['/html-closed', '<div><div>', '53.7 KB', /^HTML 嵌套过深或缩进后过长.*只读/],
    ['/html-open', '<div><div>', '24.4 KB', /^HTML 嵌套过深或缩进后过长.*只读/],
    ['/html-open-large', '<div><div>', '488.3 KB', /^响应较大.*只读/],
    ['/html-flat', '<html>', 'KB', /^响应较大.*只读/],
  ]
  for (const [path, row, size, note] of cases) {
    await setUrl(session, `${server.origin}${path}`)
    const result = await session.executeAsyncScript(MEASURE_SEND, [row, size], 150_000)
    assert.equal(result.error, undefined, `${path}: ${result.error}`)
    t.diagnostic(`${path}: shown after ${result.ms.toFixed(0)} ms, longest stall ${result.gap.toFixed(0)} ms`)
    // a generous bound for a loaded machine: before, the first two stalled the page for 26 and over 30 seconds,
    // the flat page for 4 to 6 seconds in the editable code view
    assert.ok(result.gap < 1500, `${path}: the page stalled for ${result.gap.toFixed(0)} ms`)
    assert.match(result.note, note)
  }
  // the flat page's rows in sight are highlighted, at its start and at its end
  const highlighted = () =>
    session.executeScript(`const rows = [...document.querySelectorAll('.largeText .largeRow')];
      return { first: rows[0].textContent, last: rows.at(-1).textContent, tokens: document.querySelectorAll('.largeText .largeRow .token').length }`)
  const start = await highlighted()
  assert.equal(start.first, '1<html>')
  assert.ok(start.tokens > 10, `${start.tokens} highlighted tokens in sight`)
  await session.executeScript('const view = document.querySelector(".largeViewport"); view.scrollTop = view.scrollHeight')
  const end = await waitFor(async () => {
    const shown = await highlighted()
    return shown.last.endsWith('</html>') ? shown : null
  }, { ...PAGE_WAIT, what: 'the last row in sight' })
  assert.ok(end.tokens > 10, `${end.tokens} highlighted tokens in sight at the end`)
  await openResponseTab(session, '页面')
  await waitForElement(session, '.previewFrame[src^="blob:"]', PAGE_WAIT)
})

test('a long failure text stays in the status line, cut, with the whole text on hover', { skip: skipWithoutTester }, async () => {
  await clickElement(session, '#addApi', PAGE_WAIT)
  await setUrl(session, `${server.origin}/get`)
  await fillRow(session, 0, 'Bad Header Name With Spaces And More Words To Make It Long', 'v')
  const status = await send(session)
  assert.match(status, /^ERR/)
  const layout = await session.executeScript(`
    const line = document.querySelector('.statusLine');
    const text = line.querySelector('.statusText');
    const tabs = [...document.querySelectorAll('.responseTabs .n-tabs-tab')];
    return { lineLeft: line.getBoundingClientRect().left, tabsRight: Math.max(...tabs.map((tab) => tab.getBoundingClientRect().right)),
      title: text.title, shown: text.textContent, cut: text.scrollWidth > text.clientWidth };`)
  assert.ok(layout.lineLeft >= layout.tabsRight, `the status line begins at ${layout.lineLeft}, over the tabs ending at ${layout.tabsRight}`)
  assert.equal(layout.title, layout.shown)
  assert.ok(layout.title.length > 20)
})

test('parameters go before the fragment, and a table of thousands of rows draws only what is in sight', { skip: skipWithoutTester }, async () => {
  await clickElement(session, '#addApi', PAGE_WAIT)
  await setUrl(session, `${server.origin}/get#top`)
  await openRequestTab(session, '请求内容')
  await fillRow(session, 0, 'a', '1')
  assert.equal(await session.executeScript('return document.querySelector(".urlBox input").value'), `${server.origin}/get?a=1#top`)
  await send(session)
  assert.equal(server.requests.at(-1).search, '?a=1')

  const many = `${server.origin}/get?` + Array.from({ length: 3000 }, (_, i) => `k${i}=v${i}`).join('&') + '#end'
  await session.executeScript(
    `const box = document.querySelector('.urlBox input'); box.value = arguments[0];
     box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));`,
    [many],
  )
  const rows = '.requestTables .kvRow:not(.kvHead)'
  const drawn = await waitFor(async () => {
    const count = await session.executeScript(`return document.querySelectorAll(arguments[0]).length`, [rows])
    return count > 0 ? count : null
  }, { ...PAGE_WAIT, what: 'the rows' })
  assert.ok(drawn < 100, `${drawn} rows drawn`)
  await session.executeScript('const table = document.querySelector(".requestTables .kvTable"); table.scrollTop = table.scrollHeight')
  await waitFor(
    () =>
      session.executeScript(
        `const row = [...document.querySelectorAll(arguments[0])].find((row) => row.querySelector('input').value === 'k2999');
         if (row) row.querySelector('.kvCell:nth-child(2) input').dataset.e2eLast = '1';
         return !!row`,
        [rows],
      ),
    { ...PAGE_WAIT, what: 'the last row in sight' },
  )
  await typeInto(session, '[data-e2e-last]', 'changed')
  const box = await session.executeScript('return document.querySelector(".urlBox input").value')
  assert.ok(box.startsWith(`${server.origin}/get?k0=v0&k1=v1&`) && box.endsWith('&k2998=v2998&k2999=changed#end'), box.slice(-60))
})
