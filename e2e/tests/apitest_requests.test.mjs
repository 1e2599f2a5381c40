// The API tester's page in the real program against a real HTTP server on loopback: the entry list across a
// restart, requests built from the tables, each kind of response in its view, a failed request, and the 页面
// preview kept away from the bridge.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { clickElement, textsOf, waitForElement, waitForText } from '../lib/elements.mjs'
import { freePort, waitFor } from '../lib/wait.mjs'
import { frameCall } from '../lib/bridge.mjs'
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

const PNG_1X1 = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

// A document that tries every way into the bridge and tells its parent what it saw and which origin it runs in:
// at once, and again whenever the parent sends "report" (answers to its calls would count as they arrive).
const PROBE = `<!doctype html><html><head><meta charset="utf-8"><title>probe</title></head><body><p>probe page</p><script>
const report = { origin: String(self.origin), replies: 0, webkit: typeof window.webkit };
document.addEventListener('frame:reply', () => report.replies++);
const call = (target, id) => target.dispatchEvent(new CustomEvent('frame:call',
  { detail: JSON.stringify({ id, cmd: 'show_main_window', args: {} }) }));
try { window.webkit.messageHandlers.larkspur.postMessage('{}'); report.direct = 'sent' } catch (e) { report.direct = 'unavailable' }
try { call(parent.document, 'via-parent'); report.parent = 'reached' } catch (e) { report.parent = 'blocked' }
try { report.storage = typeof parent.localStorage.getItem('LARKSPUR_API_TEST_DATA') } catch (e) { report.storage = 'blocked' }
call(document, 'own-document');
const send = () => parent.postMessage({ probe: report }, '*');
addEventListener('message', (e) => { if (e.data === 'report') send() });
send();
</script></body></html>`

// About 700 KB of JSON, above the size that the JSON editor takes.
const LARGE_JSON = JSON.stringify(Array.from({ length: 8000 }, (_, i) => ({ id: i, name: `entry ${i}`, avatar: `https://pictures.example/${i}.png` })))

// In the page: finds the large-body worker of the page's own build (index page, main chunk, page chunk), starts it
// under the program's scheme and has it prepare a JSON text; answers the kinds of its messages and the row count.
const RUN_WORKER = `
const [json, done] = arguments;
(async () => {
  const find = async (address, pattern) => '/assets/' + (await (await fetch(address)).text()).match(pattern)[1];
  const main = await find('/', /\\/assets\\/(index-[\\w-]+\\.js)/);
  const page = await find(main, /(ApiTest-[\\w-]+\\.js)/);
  const worker = new Worker(await find(page, /(largeBodyWorker-[\\w-]+\\.js)/), { type: 'module' });
  const kinds = [];
  let rows = 0;
  await new Promise((resolve, reject) => {
    worker.onerror = (event) => reject(new Error(event.message || 'the worker failed'));
    worker.onmessage = ({ data }) => {
      kinds.push(data.kind);
      if (data.kind === 'ready') worker.postMessage({ bytes: new TextEncoder().encode(json).buffer, encoding: 'utf-8', json: true });
      if (data.rows) rows = data.rows.count;
      if (data.kind === 'images') resolve();
    };
  });
  worker.terminate();
  return { kinds, rows };
})().then(done, (error) => done({ error: String(error) }));`

let server
let tester
let session

before(async () => {
  if (skipWithoutTester) return
  server = await startApiServer({
    '/echo': (request, body) => ({ type: 'application/json', body: JSON.stringify({ method: request.method, body }) }),
    '/page.html': () => ({ type: 'text/html; charset=utf-8', body: PROBE }),
    '/picture.png': () => ({ type: 'image/png', body: PNG_1X1 }),
    '/blob.bin': () => ({ type: 'application/octet-stream', body: Buffer.from([0, 1, 2, 3]) }),
    '/large.json': () => ({ type: 'application/json', body: `callback(${LARGE_JSON})` }),
  })
  tester = await startTester('apitest-requests')
  session = tester.session
})

after(async () => {
  await tester?.stop()
  await server?.close()
})

const entryNames = () => textsOf(session, '.entryRow .entryName')

test('the first start shows the demo entry, with its address in the URL box', { skip: skipWithoutTester }, async () => {
  await waitFor(async () => (await entryNames()).length > 0, { ...PAGE_WAIT, what: 'the entry list' })
  assert.deepEqual(await entryNames(), ['演示API'])
  const url = await session.executeScript('return document.querySelector(".urlBox input").value')
  assert.match(url, /^https:\/\/[^/]+\/oil$/)
  assert.equal(await session.executeScript('return document.querySelectorAll(".entryRow .storedMark").length'), 0)
})

test('a GET sends the parameter rows as its query and the header rows as headers; the JSON answer shows in the editor', { skip: skipWithoutTester }, async () => {
  await clickElement(session, '#addApi', PAGE_WAIT)
  await waitFor(async () => (await entryNames()).length === 2, { ...PAGE_WAIT, what: 'the new entry' })
  await setUrl(session, `${server.origin}/echo`)
  await fillRow(session, 0, 'X-Trace', 'e2e-get')
  await openRequestTab(session, '请求内容')
  await fillRow(session, 0, 'q', 'larkspur tool')
  await fillRow(session, 1, 'page', '2')
  const url = await session.executeScript('return document.querySelector(".urlBox input").value')
  assert.equal(url, `${server.origin}/echo?q=larkspur%20tool&page=2`)

  const status = await send(session)
  assert.match(status, /^200/)
  const request = server.requests.at(-1)
  assert.deepEqual({ method: request.method, path: request.path, search: request.search }, {
    method: 'GET',
    path: '/echo',
    search: '?q=larkspur%20tool&page=2',
  })
  assert.equal(request.headers['x-trace'], 'e2e-get')
  await waitForText(session, '.jsonView', (text) => text.includes('method') && text.includes('GET'), PAGE_WAIT)
})

test('a POST sends the parameter rows as a JSON body', { skip: skipWithoutTester }, async () => {
  await chooseMethod(session, 'POST')
  await setUrl(session, `${server.origin}/echo`)
  await openRequestTab(session, '请求内容')
  await fillRow(session, 0, 'name', 'larkspur')
  await fillRow(session, 1, 'count', '3')
  assert.match(await send(session), /^200/)
  const request = server.requests.at(-1)
  assert.equal(request.method, 'POST')
  assert.match(request.headers['content-type'], /^application\/json/)
  assert.deepEqual(JSON.parse(request.body), { name: 'larkspur', count: '3' })
  await chooseMethod(session, 'GET')
})

// Sends a GET to the path of the loopback server and waits for the answer.
async function getPath(path) {
  await openRequestTab(session, '请求内容')
  await setUrl(session, `${server.origin}${path}`)
  return send(session)
}

test('an answer equal to the one shown still puts the JSON view back at its start', { skip: skipWithoutTester }, async () => {
  const view = `const editor = document.querySelector('.jsonView .ace_editor').env.editor;
    return { text: editor.getValue(), cursor: editor.getCursorPosition() }`
  assert.match(await getPath('/echo'), /^200/)
  const shown = await session.executeScript(view)
  assert.match(shown.text, /"method": "GET"/)
  await session.executeScript("document.querySelector('.jsonView .ace_editor').env.editor.navigateFileEnd()")
  assert.notDeepEqual((await session.executeScript(view)).cursor, { row: 0, column: 0 })
  assert.match(await getPath('/echo'), /^200/)
  assert.deepEqual(await session.executeScript(view), { text: shown.text, cursor: { row: 0, column: 0 } })
})

test('a picture shows as an image, an unknown type says so, an HTML answer shows as code', { skip: skipWithoutTester }, async () => {
  assert.match(await getPath('/picture.png'), /^200/)
  await waitFor(
    () => session.executeScript(`const image = document.querySelector('.imageBody img');
      return image !== null && image.src.startsWith('data:image/png;base64,') && image.naturalWidth === 1`),
    { ...PAGE_WAIT, what: 'the picture to show' },
  )

  assert.match(await getPath('/blob.bin'), /^200/)
  await waitForText(session, '.jsonView', (text) => text.includes('未知格式'), PAGE_WAIT)

  assert.match(await getPath('/page.html'), /^200/)
  await waitForText(session, '.codeView', (text) => text.includes('probe page'), PAGE_WAIT)
})

test('a large JSON answer is made ready in a worker and shows whole and indented in the light view', { skip: skipWithoutTester }, async () => {
  assert.deepEqual(await session.executeAsyncScript(RUN_WORKER, [LARGE_JSON]), { kinds: ['ready', 'json', 'images'], rows: 8000 * 5 + 2 })
  assert.match(await getPath('/large.json'), /^200/)
  await waitForText(session, '.largeText', (text) => text.includes('响应较大') && text.includes('"avatar": "https://pictures.example/0.png"'), PAGE_WAIT)
  await openResponseTab(session, '图片')
  await waitFor(async () => (await session.executeScript('return document.querySelectorAll(".imageCard").length')) > 0, {
    ...PAGE_WAIT,
    what: 'the picture cards of the large answer',
  })
  await openResponseTab(session, 'Body')
})

test('a request that cannot reach its server shows ERR', { skip: skipWithoutTester }, async () => {
  const port = await freePort()
  await setUrl(session, `http://127.0.0.1:${port}/nothing`)
  const status = await send(session)
  assert.match(status, /^ERR/)
  await waitForElement(session, '.statusLine.bad', PAGE_WAIT)
})

const probeReport = async () => (await session.executeScript('return window.__probeReports'))[0]

// Opens the 页面 tab and resolves with the probe's report from the preview frame, asked for once a call of the
// tester's own page, made after the probe's calls, has been answered.
async function previewReport() {
  await session.executeScript(`window.__probeReports = [];
    if (!window.__probeWired) {
      window.__probeWired = true;
      window.addEventListener('message', (e) => { if (e.data && e.data.probe) window.__probeReports.push(e.data.probe) });
    }`)
  await openResponseTab(session, '页面')
  await waitForElement(session, '.previewFrame', PAGE_WAIT)
  await waitFor(probeReport, { ...PAGE_WAIT, what: 'the page in the preview to run its probe' })
  const own = await frameCall(session, 'plugin:window|is_visible')
  assert.equal(own.ok, true, "the tester's own call")
  await session.executeScript(`window.__probeReports = [];
    document.querySelector('.previewFrame').contentWindow.postMessage('report', '*')`)
  return waitFor(probeReport, { ...PAGE_WAIT, what: 'the report of the page in the preview' })
}

test('the 页面 preview keeps a remote page and a document made from an answer away from the bridge', { skip: skipWithoutTester }, async () => {
  // A GET shows the remote page itself, in its own origin.
  assert.match(await getPath('/page.html'), /^200/)
  const remote = await previewReport()
  assert.deepEqual(remote, {
    origin: server.origin,
    replies: 0,
    webkit: 'undefined',
    direct: 'unavailable',
    parent: 'blocked',
    storage: 'blocked',
  })

  // A POST answer is shown from a document made of it, in an opaque origin, under the tester's own policy: its
  // script does not even run.
  await chooseMethod(session, 'POST')
  // the preview frame's loads from now on (a frame's load event comes after its scripts have run)
  await session.executeScript(`window.__previewLoads = [];
    document.addEventListener('load', (e) => {
      if (e.target.classList?.contains('previewFrame')) window.__previewLoads.push(e.target.src);
    }, true);`)
  assert.match(await getPath('/page.html'), /^200/)
  await session.executeScript('window.__probeReports = []')
  await openResponseTab(session, '页面')
  await waitForElement(session, '.previewFrame', PAGE_WAIT)
  await waitFor(() => session.executeScript('return window.__previewLoads.some((src) => src.startsWith("blob:"))'), {
    ...PAGE_WAIT,
    what: 'the document made of the answer to load in the preview',
  })
  assert.deepEqual(await session.executeScript('return window.__probeReports'), [], 'no report from the document made of the answer')
  const frame = await session.executeScript('const f = document.querySelector(".previewFrame"); return [f.src, f.getAttribute("sandbox")]')
  assert.match(frame[0], /^blob:/)
  assert.doesNotMatch(frame[1], /allow-same-origin/)
  await chooseMethod(session, 'GET')
})

test('an entry that was added, renamed and saved is back after a restart, with its mark', { skip: skipWithoutTester }, async () => {
  await typeInto(session, '.nameInput', 'Saved e2e entry')
  await clickElement(session, '#saveApi', PAGE_WAIT)
  await waitForElement(session, '#saveChanges', PAGE_WAIT)

  // The notice of the save shows below the window buttons, which stay usable while it is there.
  const [noticeTop, buttonsBottom] = await waitFor(
    () =>
      session.executeScript(`const notice = document.querySelector('.n-notification');
        return notice && [notice.getBoundingClientRect().top, document.querySelector('#winclose').getBoundingClientRect().bottom]`),
    { ...PAGE_WAIT, what: 'the notice of the save' },
  )
  assert.ok(noticeTop >= buttonsBottom, `the notice starts at ${noticeTop} px, over the window buttons that end at ${buttonsBottom} px`)
  await clickElement(session, '#winclose').catch(() => {}) // the page may be gone before the click answers
  assert.deepEqual(await tester.program.waitForExit(15_000), { code: 0, signal: null }, tester.program.stderr)
  await tester.restart()
  session = tester.session
  await waitFor(async () => (await entryNames()).includes('Saved e2e entry'), { ...PAGE_WAIT, what: 'the saved entry' })
  const marked = await session.executeScript(`return Array.from(document.querySelectorAll('.entryRow'))
    .filter((row) => row.querySelector('.storedMark')).map((row) => row.querySelector('.entryName').textContent.trim())`)
  assert.deepEqual(marked, ['Saved e2e entry'])
})
