// The API tester shows what the server sent and sends what the user typed, against a loopback server that keeps
// the header lines exactly as they arrived: JSON with every token as sent (the tree view marks what it cannot
// hold), header rows each on its own line, declared charsets, compressed answers, and 取消 for a request that never
// answers.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile, spawn } from 'node:child_process'
import http from 'node:http'
import { promisify } from 'node:util'
import zlib from 'node:zlib'
import { WebSocketServer } from 'ws'
import { clickElement, clickElementWithText, waitForElement, waitForText } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { chooseMethod, fillRow, openRequestTab, openResponseTab, PAGE_WAIT, retryIntercepted, send, setUrl, skipWithoutTester, startTester, typeInto } from '../lib/apitest_page.mjs'

const EXACT_JSON = '{"big":12345678901234567890,"neg":-9007199254740993,"f2":1.0000000000000001,"exp":1e400,"keep":1.50,"z":0.0,"a":1,"a":2,"s":"\\u540d"}'
const EXACT_SHOWN = `{
  "big": 12345678901234567890,
  "neg": -9007199254740993,
  "f2": 1.0000000000000001,
  "exp": 1e400,
  "keep": 1.50,
  "z": 0.0,
  "a": 1,
  "a": 2,
  "s": "\\u540d"
}`

let server
let origin
let sockets // a WebSocket server that answers "burst" with 3,000 messages and "wrapped" with JSON inside words
const BURST = 3000
const seen = [] // { path, rawHeaders }
let neverAnswered = null // { closed } of the request left waiting

const routes = {
  '/json': (response) => {
    response.writeHead(200, { 'content-type': 'application/json' })
    response.end(EXACT_JSON)
  },
  '/cp1252': (response) => {
    response.writeHead(200, { 'content-type': 'text/plain; Charset=WINDOWS-1252' })
    response.end(Buffer.from([0x80, 0x20, 0x63, 0x61, 0x66, 0xe9]))
  },
  '/gzip': (response) => {
    response.writeHead(200, { 'content-type': 'application/json', 'content-encoding': 'gzip' })
    response.end(zlib.gzipSync('{"zipped":12345678901234567890}'))
  },
  '/nothing': (response) => {
    response.writeHead(204, { 'content-type': 'application/json' })
    response.end()
  },
  '/never': (response, request) => {
    neverAnswered = { closed: false }
    const waiting = neverAnswered
    request.socket.on('close', () => (waiting.closed = true))
  },
}

before(async () => {
  if (skipWithoutTester) return
  server = http.createServer((request, response) => {
    request.resume()
    request.on('end', () => {
      const path = new URL(request.url, 'http://127.0.0.1').pathname
      seen.push({ path, rawHeaders: request.rawHeaders })
      ;(routes[path] ?? ((answer) => answer.writeHead(404).end()))(response, request)
    })
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  origin = `http://127.0.0.1:${server.address().port}`
  sockets = new WebSocketServer({ host: '127.0.0.1', port: 0 })
  sockets.on('connection', (peer) =>
    peer.on('message', (data) => {
      if (String(data) === 'wrapped') peer.send('prefix {"wrapped":true,"id":12345678901234567890} suffix')
      else for (let n = 0; n < BURST; n++) peer.send(`{"n":${n},"v":1.50}`)
    }),
  )
  await new Promise((resolve) => sockets.on('listening', resolve))
  tester = await startTester('apitest-wire')
  session = tester.session
  await clickElement(session, '#addApi', PAGE_WAIT)
})

let tester
let session

after(async () => {
  await tester?.stop()
  server?.closeAllConnections()
  server?.close()
  sockets?.close()
})

const aceText = () => session.executeScript("return document.querySelector('.jsonView .ace_editor').env.editor.getValue()")

async function getPath(path) {
  await setUrl(session, origin + path)
  return send(session)
}

test('JSON shows every number, key and escape as sent, in Body and 文本; the tree marks what it cannot hold', { skip: skipWithoutTester }, async () => {
  assert.match(await getPath('/json'), /^200/)
  await waitFor(async () => (await aceText()) === EXACT_SHOWN, { ...PAGE_WAIT, what: 'the exact JSON in the Body view' })
  await openResponseTab(session, '文本')
  assert.equal(await session.executeScript("return document.querySelector('.rawText').value"), EXACT_SHOWN)
  await openResponseTab(session, 'Body')

  await clickElement(session, '.jsonView .jsoneditor-modes', PAGE_WAIT)
  await clickElementWithText(session, '.jsoneditor-type-modes', '树', PAGE_WAIT)
  await waitForElement(session, '.jsonView .jsoneditor-tree', PAGE_WAIT)
  const marked = await session.executeScript(
    "return [...document.querySelectorAll('.jsonView .inexactValue .jsoneditor-field')].map((field) => field.textContent)",
  )
  assert.deepEqual(marked.sort(), ['a', 'big', 'exp', 'f2', 'keep', 'neg', 'z'])
  await waitForText(session, '.inexactNote', (text) => text.includes('代码视图显示原文'), PAGE_WAIT)

  // back in the code view, the text as written, not the tree's values
  await clickElement(session, '.jsonView .jsoneditor-modes', PAGE_WAIT)
  await clickElementWithText(session, '.jsoneditor-type-modes', '代码', PAGE_WAIT)
  await waitFor(async () => (await aceText()) === EXACT_SHOWN, { ...PAGE_WAIT, what: 'the exact JSON back in the code view' })
})

test('header rows go out one line each in the table order; a Content-Type row in any case replaces the default', { skip: skipWithoutTester }, async () => {
  await fillRow(session, 0, 'X-Dup', 'one')
  await fillRow(session, 1, 'x-dup', 'two')
  await fillRow(session, 2, 'X-Dup', 'three')
  assert.match(await getPath('/json'), /^200/)
  const lines = (raw) => raw.flatMap((value, index) => (index % 2 === 0 ? [[value, raw[index + 1]]] : []))
  const sent = lines(seen.at(-1).rawHeaders).filter(([name]) => name.toLowerCase() === 'x-dup')
  assert.deepEqual(sent, [['X-Dup', 'one'], ['x-dup', 'two'], ['X-Dup', 'three']])

  await fillRow(session, 3, 'CONTENT-TYPE', 'text/plain')
  await chooseMethod(session, 'POST')
  await openRequestTab(session, '请求内容')
  await fillRow(session, 0, 'k', 'v')
  assert.match(await getPath('/json'), /^200/)
  const types = lines(seen.at(-1).rawHeaders).filter(([name]) => name.toLowerCase() === 'content-type')
  assert.deepEqual(types, [['CONTENT-TYPE', 'text/plain']])
  await chooseMethod(session, 'GET')
})

test('a declared charset decodes the text, a gzip answer shows decoded, a 204 answer shows an empty body', { skip: skipWithoutTester }, async () => {
  assert.match(await getPath('/cp1252'), /^200/)
  await openResponseTab(session, '文本')
  await waitFor(async () => (await session.executeScript("return document.querySelector('.rawText').value")) === '€ café', {
    ...PAGE_WAIT,
    what: 'the windows-1252 text decoded',
  })
  await openResponseTab(session, 'Body')
  assert.match(await getPath('/gzip'), /^200/)
  await waitFor(async () => (await aceText()) === '{\n  "zipped": 12345678901234567890\n}', { ...PAGE_WAIT, what: 'the gzip answer decoded' })
  assert.match(await getPath('/nothing'), /^204/)
  await waitFor(async () => (await aceText()) === '', { ...PAGE_WAIT, what: 'an empty body for the 204 answer' })
})

test('取消 on the busy cover ends a request that never answers, says so, and leaves the page usable', { skip: skipWithoutTester }, async () => {
  await setUrl(session, origin + '/never')
  await retryIntercepted(session, () => clickElement(session, '.actionButton', PAGE_WAIT), 'Send')
  await waitFor(() => neverAnswered !== null, { ...PAGE_WAIT, what: 'the request at the server' })
  await retryIntercepted(session, () => clickElementWithText(session, '.busyOverlay button', '取消', PAGE_WAIT), '取消')
  await waitForText(session, '.statusLine', (text) => text.includes('ERR') && text.includes('已取消'), PAGE_WAIT)
  assert.equal(await session.executeScript("return document.querySelector('.busyOverlay') === null"), true)
  await waitFor(() => neverAnswered.closed, { ...PAGE_WAIT, what: 'the connection closed by the cancel' })
  assert.match(await getPath('/json'), /^200/) // the page answers at once
})

// Puts text on the clipboard as another program does: xclip stays its owner until it is replaced.
async function putOnClipboard(text) {
  const { env } = tester.sandbox
  const owner = spawn('xclip', ['-selection', 'clipboard', '-i'], { env, stdio: ['pipe', 'ignore', 'ignore'] })
  owner.stdin.end(text)
  await waitFor(async () => {
    const { stdout } = await promisify(execFile)('xclip', ['-selection', 'clipboard', '-o'], { env, timeout: 5000, maxBuffer: 16 << 20 })
    return stdout.length === text.length
  }, { ...PAGE_WAIT, what: 'the text on the clipboard' })
}

test('a paste too long for a text box is refused with a notice, never cut; a long one that fits goes in whole', { skip: skipWithoutTester }, async () => {
  // the value cell of the first header row, emptied
  const cell = '.requestTables .kvRow:not(.kvHead):nth-child(2) .kvCell:nth-child(2) input'
  await openRequestTab(session, '请求头')
  await typeInto(session, cell, '')
  const pasteInto = async (length) => {
    await putOnClipboard('y'.repeat(length))
    await clickElement(session, cell, PAGE_WAIT)
    await pressKeysInWindow('LarkspurApiTest', 'ctrl+v', tester.sandbox.env)
  }
  await pasteInto(500_000) // the positive control: a real paste reaches the box
  await waitFor(async () => (await session.executeScript('return document.querySelector(arguments[0]).value.length', [cell])) === 500_000, {
    ...PAGE_WAIT,
    what: 'the pasted text in the cell',
  })
  await typeInto(session, cell, '')
  await pasteInto(600_000)
  await waitForText(session, '.n-notification', (text) => text.includes('内容过长'), PAGE_WAIT)
  assert.equal(await session.executeScript('return document.querySelector(arguments[0]).value.length', [cell]), 0)
})

test('the WebSocket log shows a text as received, keeps up with 3,000 messages and draws only what is in sight', { skip: skipWithoutTester }, async () => {
  await chooseMethod(session, 'WebSocket')
  await setUrl(session, `ws://127.0.0.1:${sockets.address().port}/`)
  await retryIntercepted(session, () => clickElement(session, '.actionButton', PAGE_WAIT), '连接')
  await waitFor(() => session.executeScript("return !document.querySelector('.socketComposer textarea').disabled"), { ...PAGE_WAIT, what: 'the connection' })
  const sendText = (text) =>
    session.executeScript(
      `const box = document.querySelector('.socketComposer textarea');
       box.value = arguments[0]; box.dispatchEvent(new InputEvent('input', { bubbles: true }));
       box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
      [text],
    )
  const lastMessage = () => session.executeScript("return [...document.querySelectorAll('.logEntry .logMessage')].at(-1)?.textContent ?? null")
  await sendText('wrapped')
  await waitFor(async () => (await lastMessage()) === 'prefix {"wrapped":true,"id":12345678901234567890} suffix', { ...PAGE_WAIT, what: 'the wrapped text as received' })

  await sendText('burst')
  await waitFor(async () => (await lastMessage()) === `{\n  "n": ${BURST - 1},\n  "v": 1.50\n}`, { ...PAGE_WAIT, what: 'the last message of the burst' })
  const drawn = await session.executeScript("return document.querySelectorAll('.logEntry').length")
  assert.ok(drawn < 200, `${drawn} log entries drawn for ${BURST + 4}`)
  await session.executeScript("document.querySelector('.socketLog').scrollTop = 0")
  await waitFor(
    () => session.executeScript("return document.querySelector('.logEntry .logMessage')?.textContent.startsWith('正在连接') ?? false"),
    { ...PAGE_WAIT, what: 'the first entry drawn at the top' },
  )
  await retryIntercepted(session, () => clickElement(session, '.actionButton', PAGE_WAIT), '断开')
})
