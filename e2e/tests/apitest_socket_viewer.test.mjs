// The API tester's page in the real program: a WebSocket entry against a real WebSocket server on loopback, and
// the image viewer window with a picture that carries a script.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { WebSocketServer } from 'ws'
import { clickElement, textsOf, waitForElement, waitForText } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'
import {
  chooseMethod,
  PAGE_WAIT,
  send,
  setUrl,
  skipWithoutTester,
  startApiServer,
  startTester,
  typeInto,
} from '../lib/apitest_page.mjs'

let server
let sockets
let tester
let session

// An echo server: "bye" makes it close the connection with a reason; every closing it sees is kept.
function startSocketServer() {
  const closes = []
  const wss = new WebSocketServer({ host: '127.0.0.1', port: 0 })
  wss.on('connection', (socket) => {
    socket.on('message', (data) => {
      const text = data.toString()
      if (text === 'bye') socket.close(4000, 'server says bye')
      else socket.send(`echo:${text}`)
    })
    socket.on('close', (code) => closes.push(code))
  })
  return new Promise((resolve) =>
    wss.on('listening', () =>
      resolve({
        url: `ws://127.0.0.1:${wss.address().port}/echo`,
        closes,
        close: () => new Promise((done) => {
          for (const client of wss.clients) client.terminate()
          wss.close(() => done())
        }),
      }),
    ),
  )
}

before(async () => {
  if (skipWithoutTester) return
  sockets = await startSocketServer()
  const origin = () => server.origin
  server = await startApiServer({
    // A picture with a script and an event handler: either one running asks the server for /svg-ran.
    '/evil.svg': () => ({
      type: 'image/svg+xml',
      body: `<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" onload="fetch('${origin()}/svg-ran?onload')">
        <script>fetch('${origin()}/svg-ran?script')</script><rect width="40" height="40" fill="#163172"/></svg>`,
    }),
  })
  tester = await startTester('apitest-socket-viewer')
  session = tester.session
})

after(async () => {
  await tester?.stop()
  await server?.close()
  await sockets?.close()
})

const logLines = () => textsOf(session, '.socketLog .logEntry')

function waitForLog(check, what) {
  return waitFor(async () => check(await logLines()), { ...PAGE_WAIT, what })
}

test('a WebSocket entry connects, echoes, shows the server closing with its reason, and disconnects by hand', { skip: skipWithoutTester }, async () => {
  await clickElement(session, '#addApi', PAGE_WAIT)
  await chooseMethod(session, 'WebSocket')
  await setUrl(session, sockets.url)
  await clickElement(session, '.actionButton', PAGE_WAIT) // 连接
  await waitForElement(session, '.socketState.connected', PAGE_WAIT)
  await waitForLog((lines) => lines.some((line) => line.startsWith('open')), 'the open line')

  await typeInto(session, '.socketComposer textarea', 'hello larkspur\uE007') // Enter sends
  await waitForLog((lines) => lines.some((line) => line.startsWith('receive') && line.endsWith('echo:hello larkspur')), 'the echo')
  assert.ok((await logLines()).some((line) => line.startsWith('send') && line.endsWith('hello larkspur')))

  await typeInto(session, '.socketComposer textarea', 'bye')
  await clickElement(session, '.socketActions .n-button', PAGE_WAIT) // 发送消息
  await waitForLog((lines) => lines.some((line) => line.includes('连接关闭 code=4000 reason=server says bye')), 'the close line')
  await waitForText(session, '.socketState', '未连接', PAGE_WAIT)

  await clickElement(session, '.actionButton', PAGE_WAIT) // 连接 again
  await waitForElement(session, '.socketState.connected', PAGE_WAIT)
  const closesBefore = sockets.closes.length
  await clickElement(session, '.actionButton', PAGE_WAIT) // 断开
  await waitForLog((lines) => lines.at(-1)?.includes('已手动断开连接'), 'the manual disconnect line')
  await waitForText(session, '.socketState', '未连接', PAGE_WAIT)
  await waitFor(() => sockets.closes.length > closesBefore, { ...PAGE_WAIT, what: 'the server to see the connection end' })
  assert.equal(await session.executeScript('return document.querySelector(".urlBox input").disabled'), false)
})

test('the image viewer opens once for two calls and shows a picture with a script only as an image', { skip: skipWithoutTester }, async () => {
  const main = await session.windowHandle()
  await clickElement(session, '#addApi', PAGE_WAIT)
  await setUrl(session, `${server.origin}/evil.svg`)
  assert.match(await send(session), /^200/)
  await waitFor(
    () => session.executeScript(`const image = document.querySelector('.imageBody img');
      return image !== null && image.src.startsWith('data:image/svg+xml;base64,') && image.naturalWidth === 40`),
    { ...PAGE_WAIT, what: 'the picture in the Body tab' },
  )

  await clickElement(session, '.imageBody img', PAGE_WAIT)
  await waitFor(async () => (await session.windowHandles()).length === 2, { ...PAGE_WAIT, what: 'the viewer to open' })
  await session.switchToWindow(main)
  // The page ends either way of opening (a new window, or the open one when the frame refuses a second of its
  // label) by focusing the window: once that call is answered, any window the second call opened is there.
  await session.executeScript(`window.__callsMade = {}; window.__focusAnswered = false;
    document.addEventListener('frame:call', (e) => { const call = JSON.parse(e.detail); window.__callsMade[call.id] = call.cmd });
    document.addEventListener('frame:reply', (e) => {
      if (window.__callsMade[JSON.parse(e.detail).id] === 'plugin:window|set_focus') window.__focusAnswered = true });`)
  await clickElement(session, '.imageBody img', PAGE_WAIT)
  await waitFor(() => session.executeScript('return window.__focusAnswered'), { ...PAGE_WAIT, what: 'the page to focus the viewer' })
  assert.equal((await session.windowHandles()).length, 2, 'a second call brings the viewer forward, it opens no other')

  const viewer = (await session.windowHandles()).find((handle) => handle !== main)
  await session.switchToWindow(viewer)
  const shown = await waitFor(
    () => session.executeScript(`const images = document.querySelectorAll('img');
      return images.length === 1 && images[0].complete && images[0].naturalWidth === 40
        ? { images: images.length, scripts: document.scripts.length, svg: document.querySelectorAll('svg').length,
            source: images[0].src.slice(0, 5) }
        : null`),
    { ...PAGE_WAIT, what: 'the picture in the viewer' },
  )
  assert.deepEqual(shown, { images: 1, scripts: 0, svg: 0, source: 'blob:' })
  // A picture the viewer asks for now reaches the server after anything the shown picture's script would have
  // sent while it loaded.
  await session.executeScript('new Image().src = arguments[0]', [`${server.origin}/after-the-picture`])
  await waitFor(() => server.requests.some((request) => request.path === '/after-the-picture'), {
    ...PAGE_WAIT,
    what: "the viewer's later request",
  })
  assert.deepEqual(server.requests.filter((request) => request.path === '/svg-ran'), [], 'no script of the picture ran')
  await session.switchToWindow(main)
})
