// The API tester's WebSocket log under a stream of messages, run by hand under a display: the real
// larkspur_apitest connects to a loopback WebSocket server that sends N small JSON messages as fast as it can;
// the bench times from the first message sent until the last one is drawn in the log, and how long a key typed
// into the message box meanwhile takes to show. Prints the medians.
//
// usage: xvfb-run -a -s "-screen 0 1280x800x24" node bench/apitest/socket_log.mjs [--build build] [--messages 10000]
//        [--rounds 3]
//
// Measured on the shared development machine (8 cores, load 24-36, Xvfb): 10,000 messages all shown after a
// median of 2.0-2.8 s (single rounds 1.1-4.0 s), a key drawn after 33-50 ms. The webview alone, a page that only
// counts the same messages, takes 0.3-0.7 s. Before the log took messages in batches, drew only what is in sight
// and wrote the time once a second, 10,000 messages took over 10 s even with batches and drawing in sight, because
// each message made its time text afresh; with neither, about a thousand were shown after 10 s.
import fs from 'node:fs'
import path from 'node:path'
import { parseArgs } from 'node:util'
import { WebSocketServer } from 'ws'
import { chooseMethod, setUrl, startTester } from '../../e2e/lib/apitest_page.mjs'
import { clickElement } from '../../e2e/lib/elements.mjs'
import { waitFor } from '../../e2e/lib/wait.mjs'

const { values } = parseArgs({
  options: {
    build: { type: 'string', default: 'build' },
    messages: { type: 'string', default: '10000' },
    rounds: { type: 'string', default: '3' },
  },
})
const binary = path.resolve(values.build, 'launcher/native/resources/tools/apitest/larkspur_apitest')
if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: cmake --build ${values.build} --target larkspur_apitest`)
const count = Number(values.messages)

let started = 0
const server = new WebSocketServer({ host: '127.0.0.1', port: 0 })
server.on('connection', (peer) => {
  peer.on('message', () => {
    started = Date.now() // the page reports its own wall clock
    for (let n = 0; n < count; n++) peer.send(JSON.stringify({ n, id: 12345678901234567890n.toString(), ok: true }))
  })
})
await new Promise((resolve) => server.on('listening', resolve))
const address = `ws://127.0.0.1:${server.address().port}/`

const tester = await startTester('bench-socket-log', { binary })
const { session } = tester
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)]
const shown = []
const keys = []
try {
  await clickElement(session, '#addApi', { timeoutMs: 30_000 })
  await chooseMethod(session, 'WebSocket')
  for (let round = 0; round < Number(values.rounds); round++) {
    await setUrl(session, address)
    await clickElement(session, '.actionButton', { timeoutMs: 30_000 })
    await waitFor(() => session.executeScript("return !document.querySelector('.socketComposer textarea').disabled"), {
      timeoutMs: 30_000,
      what: 'the connection',
    })
    // "go" asks the server for the stream; the log's last entry is then watched from inside the page
    const result = await session.executeAsyncScript(
      `const [count, done] = arguments;
       const box = document.querySelector('.socketComposer textarea');
       box.value = 'go'; box.dispatchEvent(new InputEvent('input', { bubbles: true }));
       box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
       const last = '"n": ' + (count - 1);
       let typedAt = 0, keyShown = 0;
       setTimeout(() => {
         typedAt = performance.now();
         box.value = 'x'; box.dispatchEvent(new InputEvent('input', { bubbles: true }));
         requestAnimationFrame(() => (keyShown = performance.now() - typedAt));
       }, 200);
       const check = () => {
         const entries = document.querySelectorAll('.logEntry .logMessage');
         const end = entries[entries.length - 1];
         if (end && end.textContent.includes(last)) done({ at: Date.now(), key: keyShown });
         else requestAnimationFrame(check);
       };
       check();`,
      [count],
      600_000,
    )
    shown.push(result.at - started)
    keys.push(result.key)
    await clickElement(session, '.actionButton', { timeoutMs: 30_000 }) // 断开
    await waitFor(() => session.executeScript("return document.querySelector('.socketComposer textarea').disabled"), {
      timeoutMs: 30_000,
      what: 'the disconnection',
    })
  }
  console.log(`${count} messages: all shown after ${median(shown).toFixed(0)} ms (median of ${shown.length}: ${shown.map((t) => t.toFixed(0)).join(', ')})`)
  console.log(`a key typed during the stream drawn after ${median(keys).toFixed(1)} ms (median)`)
} finally {
  await tester.stop()
  server.close()
}
