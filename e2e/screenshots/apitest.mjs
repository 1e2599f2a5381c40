// Screenshots of the API tester's page for review: a JSON response, an HTML preview, a picture and a WebSocket log,
// each against a server on loopback. Run by hand under a virtual display; see README.md beside this file.
import fs from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { WebSocketServer } from 'ws'
import { clickElement, waitForElement, waitForStillPage } from '../lib/elements.mjs'
import { chooseMethod, openResponseTab, PAGE_WAIT, send, setUrl, startApiServer, startTester, typeInto } from '../lib/apitest_page.mjs'
import { waitFor } from '../lib/wait.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const repository = path.resolve(here, '..', '..')
const { values: options } = parseArgs({
  options: {
    binary: {
      type: 'string',
      default: process.env.LARKSPUR_APITEST_BINARY || path.join(repository, 'build/launcher/native/resources/tools/apitest/larkspur_apitest'),
    },
    out: { type: 'string', default: path.join(here, 'out') },
  },
})

const PICTURE = Buffer.from(
  `<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200"><rect width="320" height="200" rx="16" fill="#163172"/>
   <circle cx="90" cy="100" r="50" fill="#f6c945"/><text x="160" y="110" font-size="28" fill="#fff">larkspur</text></svg>`,
)
const PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>Preview</title>
<style>body{font-family:sans-serif;margin:24px;color:#163172}h1{margin:0 0 8px}</style></head>
<body><h1>Release notes</h1><p>An HTML answer shown as a page.</p><ul><li>first</li><li>second</li></ul></body></html>`

async function save(session, name) {
  await waitForStillPage(session, PAGE_WAIT)
  const file = path.join(options.out, `${name}.png`)
  await fs.writeFile(file, await session.screenshot())
  console.log(`saved ${path.relative(process.cwd(), file)}`)
}

async function main() {
  await fs.mkdir(options.out, { recursive: true })
  const server = await startApiServer({
    '/users': () => ({
      type: 'application/json',
      body: JSON.stringify({
        total: 2,
        users: [
          { id: 1, name: '小明', avatar: '/avatar.svg', tags: ['admin', 'ops'] },
          { id: 2, name: 'Ada', avatar: '/avatar.svg', tags: [] },
        ],
      }),
    }),
    '/notes.html': () => ({ type: 'text/html; charset=utf-8', body: PAGE }),
    '/avatar.svg': () => ({ type: 'image/svg+xml', body: PICTURE }),
  })
  const wss = new WebSocketServer({ host: '127.0.0.1', port: 0 })
  wss.on('connection', (socket) => socket.on('message', (data) => socket.send(`echo:${data}`)))
  await new Promise((resolve) => wss.on('listening', resolve))
  let tester
  try {
    tester = await startTester('apitest-screenshots', {
      binary: options.binary,
      // Drawn with compositing as on a desktop (backdrop blur shows; the driver's screenshot does not hang).
      prepare: (sandbox) => delete sandbox.env.WEBKIT_DISABLE_COMPOSITING_MODE,
    })
    const { session } = tester
    await clickElement(session, '#addApi', PAGE_WAIT)
    await setUrl(session, `${server.origin}/users`)
    await send(session)
    await waitForElement(session, '.jsonView .jsoneditor', PAGE_WAIT)
    await save(session, 'json-response')

    await setUrl(session, `${server.origin}/notes.html`)
    await send(session)
    await openResponseTab(session, '页面')
    await waitForElement(session, '.previewFrame', PAGE_WAIT)
    await new Promise((resolve) => setTimeout(resolve, 1500)) // the web view paints the remote frame, which the page cannot see
    await save(session, 'html-preview')

    await setUrl(session, `${server.origin}/avatar.svg`)
    await send(session)
    await openResponseTab(session, 'Body')
    await waitFor(() => session.executeScript('const i = document.querySelector(".imageBody img"); return !!i && i.naturalWidth > 0'), {
      ...PAGE_WAIT,
      what: 'the picture',
    })
    await save(session, 'picture')

    await clickElement(session, '#addApi', PAGE_WAIT)
    await chooseMethod(session, 'WebSocket')
    await setUrl(session, `ws://127.0.0.1:${wss.address().port}/`)
    await clickElement(session, '.actionButton', PAGE_WAIT)
    await waitForElement(session, '.socketState.connected', PAGE_WAIT)
    for (const message of ['hello', '{"op":"ping","seq":2}']) {
      await typeInto(session, '.socketComposer textarea', `${message}\uE007`)
      await waitFor(
        async () => (await session.executeScript('return document.querySelectorAll(".logEntry.log-receive").length')) > 0,
        { ...PAGE_WAIT, what: 'the echo' },
      )
    }
    await save(session, 'websocket-log')
  } finally {
    await tester?.stop()
    await server.close()
    for (const client of wss.clients) client.terminate()
    wss.close()
  }
}

main().catch((error) => {
  console.error(error)
  process.exitCode = 1
})
