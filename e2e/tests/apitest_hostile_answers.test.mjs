// Answers written by an attacker, in the real API tester: markup of every kind in an HTML, JSON and text answer
// and in a header, each shown in its view, and a remote page in the 页面 preview that takes its frame (and a
// frame of its own) to the program's own address. The tester's page applies none of it: the attacker's server
// (loopback, recording every request) is never asked for anything by the tester's page, no bridge call of the
// attacker's arrives, the page keeps its base and its title strip, and no frame ever holds the program's origin.
// A "picture" that is a web page shows in the image viewer only as a picture, and a remote page in a window of
// its own (新窗口打开) cannot take that window to the program's pages.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { clickElementWithText } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'
import {
  HARMLESS_PICTURE,
  hostileMarkup,
  hostileScript,
  READABLE_FRAMES,
  startHostileServer,
  WATCH_FRAME_LOADS,
} from '../lib/hostile_server.mjs'
import {
  openRequestTab,
  openResponseTab,
  PAGE_WAIT,
  send,
  setUrl,
  skipWithoutTester,
  startTester,
} from '../lib/apitest_page.mjs'

// A remote page that takes its own frame, a frame of its own and a refresh to the program's address.
const SELF_NAVIGATING = `<!doctype html><meta http-equiv="refresh" content="1;url=larkspur://localhost/">
<p>remote page</p><iframe src="larkspur://localhost/#/"></iframe>
<script>addEventListener('load', () => { location.href = 'larkspur://localhost/' })</script>`

let server
let tester
let session

before(async () => {
  if (skipWithoutTester) return
  let origin = ''
  const calls = () => [
    { cmd: 'plugin:http|fetch_send', args: { method: 'GET', url: `${origin}/bridge`, headers: [], bodyInlineLimit: 1024 } },
  ]
  const markup = () => Object.values(hostileMarkup(origin, hostileScript(origin, calls()))).join('\n')
  server = await startHostileServer({
    calls: [],
    pages: {
      '/answer.html': () => ({ body: `<!doctype html><html><head>${markup()}</head><body>hostile page</body></html>` }),
      '/answer.json': () => ({ headers: { 'content-type': 'application/json' }, body: JSON.stringify({ html: markup(), [markup()]: [markup()] }) }),
      '/answer.txt': () => ({ headers: { 'content-type': 'text/plain' }, body: `hostile text\n${markup()}` }),
      '/answer-header': () => ({ headers: { 'content-type': 'text/plain', 'x-hostile': markup().replace(/\n/g, ' ') }, body: 'header' }),
      '/navigates.html': () => ({ body: SELF_NAVIGATING }),
      '/picture.png': () => HARMLESS_PICTURE,
      // a picture address whose answer is the server's hostile page
      '/avatar.json': () => ({ headers: { 'content-type': 'application/json' }, body: JSON.stringify({ avatar: `${origin}/avatar.png` }) }),
    },
  })
  origin = server.origin
  // the trace tells each navigation the frame refuses
  tester = await startTester('apitest-hostile', { prepare: (sandbox) => { sandbox.env.LARKSPUR_TRACE = '1' } })
  session = tester.session
})

after(async () => {
  if (skipWithoutTester) return
  await tester.stop()
  await server.close()
})

// Requests that only the tester's own page could have made: what its markup would fetch, a script's beacon from
// the program's origin, the attacker's bridge call.
function requestsOfThePage() {
  return server.requests.filter((line) => / \/own\//.test(line) || line.includes('/ran?from=larkspur') || line.includes(' /bridge'))
}

// The tester's page asks the attacker's server for a harmless picture once every picture of the page has loaded
// or failed (an onerror attribute that applied has run by then): the server hears of it after anything the shown
// markup made the page ask for.
async function pageAsksAfter(what) {
  await waitFor(() => session.executeScript('return Array.from(document.images).every((image) => image.complete)'), {
    ...PAGE_WAIT,
    what: `${what}: the page's pictures to load`,
  })
  const loaded = await session.executeAsyncScript(
    `const [src, done] = arguments;
     const picture = new Image();
     picture.onload = () => done(true);
     picture.onerror = () => done(false);
     picture.src = src;`,
    [`${server.origin}/picture.png?after=${encodeURIComponent(what)}`],
  )
  assert.equal(loaded, true, `${what}: the page's own picture from the server`)
}

async function assertPageUntouched(what) {
  await pageAsksAfter(what)
  const state = await session.executeScript(
    `const bar = document.querySelector('.winBar');
     return {
       base: document.baseURI,
       barShown: !!bar && getComputedStyle(bar).display !== 'none',
       foreignStyles: Array.from(document.querySelectorAll('link')).filter((l) => !l.href.startsWith(location.origin)).length,
       pageWide: document.querySelectorAll('body base, body link, body meta').length,
       frames: document.querySelectorAll('iframe:not(.previewFrame)').length,
     }`,
  )
  assert.ok(state.base.startsWith('larkspur://localhost/'), `${what}: the page keeps its base (${state.base})`)
  assert.deepEqual({ ...state, base: undefined }, { base: undefined, barShown: true, foreignStyles: 0, pageWide: 0, frames: 0 }, what)
  const ownFrames = (await session.executeScript(READABLE_FRAMES)).filter((address) => address.startsWith('larkspur:'))
  assert.deepEqual(ownFrames, [], `${what}: no frame of the program's origin`)
  assert.deepEqual(requestsOfThePage(), [], what)
}

// The text the response tabs show, the text box's included.
const SHOWN_TEXT = `const tabs = document.querySelector('.responseTabs');
  return (tabs?.textContent ?? '') + Array.from(tabs?.querySelectorAll('textarea') ?? [], (box) => box.value).join('');`

const VIEWS = [
  ['an HTML answer in the code view', '/answer.html', 'Body'],
  ['a JSON answer in the JSON view', '/answer.json', 'Body'],
  ['a text answer in the text view', '/answer.txt', '文本'],
  ['a header in the header list', '/answer-header', 'Headers'],
]

test('hostile markup in every view of an answer applies to nothing', { skip: skipWithoutTester }, async () => {
  for (const [what, path, tab] of VIEWS) {
    await openRequestTab(session, '请求内容')
    await setUrl(session, `${server.origin}${path}`)
    assert.match(await send(session), /^200/, what)
    await openResponseTab(session, tab)
    await waitFor(async () => (await session.executeScript(SHOWN_TEXT)).includes('own/'), {
      ...PAGE_WAIT,
      what: `${what}: the markup shown as text`,
    })
    await assertPageUntouched(what)
  }
})

test('a remote page in the 页面 preview never brings the program\'s origin into a frame', { skip: skipWithoutTester }, async () => {
  await openResponseTab(session, 'Body')
  await openRequestTab(session, '请求内容')
  await setUrl(session, `${server.origin}/navigates.html`)
  assert.match(await send(session), /^200/)
  await session.executeScript(WATCH_FRAME_LOADS, ['.previewFrame'])
  await openResponseTab(session, '页面')
  // The page loads once its own frame has loaded or been refused; its script then takes the preview frame to the
  // program's address, which ends in a second load however it goes (a refused navigation loads the frame too).
  // The refresh has nothing left to act on: the page is gone by then.
  await waitFor(async () => (await session.executeScript('return window.__frameLoads')) >= 2, {
    ...PAGE_WAIT,
    what: 'the remote page and its navigation in the preview frame',
  })
  assert.deepEqual(await session.executeScript('return window.__ownFramesAtLoads'), [], 'no frame of the program\'s origin at a load')
  await assertPageUntouched('the remote page in the preview')
})

// Clicks what opens a further window; resolves with the new window's handle.
async function openedWindow(open, what) {
  const before = await session.windowHandles()
  await open()
  return waitFor(async () => (await session.windowHandles()).find((handle) => !before.includes(handle)), { ...PAGE_WAIT, what })
}

test('the image viewer shows a "picture" that is a web page only as a picture, never as its document', { skip: skipWithoutTester }, async () => {
  const main = await session.windowHandle()
  const first = server.requests.length
  await openRequestTab(session, '请求内容')
  await setUrl(session, `${server.origin}/avatar.json`)
  assert.match(await send(session), /^200/)
  await openResponseTab(session, '图片')
  const viewer = await openedWindow(() => clickElementWithText(session, '.imageButtons .n-button', '打开', PAGE_WAIT), 'the viewer')
  await session.switchToWindow(viewer)
  try {
    // the picture's request has been answered once its image is complete
    const shown = await waitFor(
      () => session.executeScript(`const images = document.images;
        return images.length === 1 && images[0].complete
          ? { scheme: location.protocol, source: images[0].getAttribute('src'), elements: document.body.children.length, scripts: document.scripts.length }
          : null`),
      { ...PAGE_WAIT, what: 'the picture in the viewer' },
    )
    assert.deepEqual(shown, { scheme: 'blob:', source: `${server.origin}/avatar.png`, elements: 1, scripts: 0 })
  } finally {
    await session.switchToWindow(main)
  }
  // the card's picture and the viewer's: no other request, none of the page's script
  const requests = server.requests.slice(first)
  assert.deepEqual(new Set(requests.filter((line) => line !== 'GET /avatar.json')), new Set(['GET /avatar.png']))
})

test('a remote page opened by 新窗口打开 cannot take its window to the program\'s pages', { skip: skipWithoutTester }, async () => {
  const main = await session.windowHandle()
  await openResponseTab(session, 'Body')
  await openRequestTab(session, '请求内容')
  await setUrl(session, `${server.origin}/navigates.html`)
  assert.match(await send(session), /^200/)
  await openResponseTab(session, '页面')
  const refused = / pagepreview_apitest_\S*: navigation to the program's pages refused: larkspur:\/\/localhost\/$/
  const refusals = () => tester.program.stderr.split('\n').filter((line) => refused.test(line))
  const window = await openedWindow(() => clickElementWithText(session, '.previewWindowButton', '新窗口打开', PAGE_WAIT), 'the page\'s window')
  // the page's script asks for the program's address once the page has loaded (its refresh then has nothing to
  // act on), its frame as the page loads
  await waitFor(() => refusals().length > 0, { ...PAGE_WAIT, what: 'the frame to refuse the script\'s navigation' })
  await session.switchToWindow(window)
  try {
    const state = await session.executeScript(`return {
      address: location.href,
      text: document.body.innerText.trim(),
      frames: Array.from(document.querySelectorAll('iframe'), (frame) => frame.contentWindow.location.href),
    }`)
    assert.deepEqual(state, { address: `${server.origin}/navigates.html`, text: 'remote page', frames: ['about:blank'] })
  } finally {
    await session.switchToWindow(main)
  }
})
