// A program window keeps the program's page: neither a page framed in it nor the page itself can take the
// window to another site; web addresses go to the user's browser (here a recording stand-in).
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { makeSandbox, startDriven, stopDriven } from '../lib/program.mjs'
import { clickAt } from '../lib/elements.mjs'
import { installRecordingBrowser } from '../lib/recording_browser.mjs'
import { startStaticServer } from '../lib/static_server.mjs'
import { sleep, waitFor } from '../lib/wait.mjs'

// A framed page that tries to replace the window's page, on load (no user gesture) or on a click anywhere in it;
// `taken` is the address it asks the site for when the web view lets it try.
const ATTACKS = {
  'top.location on load': {
    body: `<script>
      try { top.location = '/taken-on-load.html' } catch (e) {}
      setTimeout(() => { location = '/frame-next.html' }, 300)
    </script>`,
  },
  'top.location on a click': {
    body: `<button id="go" onclick="top.location = '/taken-on-click.html'">go</button>`,
    taken: '/taken-on-click.html',
  },
  "window.open(..., '_top') on a click": {
    body: `<button id="go" onclick="window.open('/taken-open-top.html', '_top')">go</button>`,
    taken: '/taken-open-top.html',
  },
  'a link with target=_top': {
    body: `<a id="go" href="/taken-link-top.html" target="_top">go</a>`,
    taken: '/taken-link-top.html',
  },
  'top.location to about:blank on a click': { body: `<button id="go" onclick="top.location = 'about:blank'">go</button>` },
}
const FILL = '<style>html, body { margin: 0; height: 100% } #go { display: block; width: 100%; height: 100% }</style>'
const files = {
  // The framed page's navigation of its own frame reports to the page that frames it.
  '/frame-next.html': `<script>parent.postMessage('frame navigated', '*')</script>`,
  '/taken-on-load.html': '<p>taken</p>',
  '/taken-by-page.html': '<p>taken</p>',
}
const attackPath = (name) => `/attack-${name.replace(/\W+/g, '-')}.html`
for (const [name, { body, taken }] of Object.entries(ATTACKS)) {
  files[attackPath(name)] = `<!doctype html>${FILL}${body}`
  if (taken) files[taken] = '<p>taken</p>'
}

let sandbox
let driven
let server
let browser

before(async () => {
  server = await startStaticServer(files)
  sandbox = await makeSandbox('top-navigation')
  browser = await installRecordingBrowser(sandbox)
  driven = await startDriven(sandbox)
})

after(async () => {
  await stopDriven(driven)
  await sandbox.remove()
  await server.close()
})

const showsProgramPage = (session) =>
  session.executeScript('return document.readyState === "complete" && location.href.startsWith("larkspur://localhost/")')

// Puts the page in a frame over the window's top left corner; resolves once it has loaded.
function frameOverPage(session, src) {
  return session.executeAsyncScript(
    `const [src, done] = arguments;
     window.__frameMessages = [];
     window.addEventListener('message', (e) => window.__frameMessages.push(e.data));
     document.getElementById('e2e-frame')?.remove();
     const frame = document.createElement('iframe');
     frame.id = 'e2e-frame';
     frame.style.cssText = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0; z-index: 2147483647';
     frame.onload = () => done(true);
     frame.src = src;
     document.body.appendChild(frame);`,
    [src],
  )
}

test('a framed page cannot take the window to its site, with or without a click; its own frame still navigates', async () => {
  const { session } = driven
  for (const [name, { taken }] of Object.entries(ATTACKS)) {
    await frameOverPage(session, `${server.origin}${attackPath(name)}`)
    if (name.endsWith('on load')) {
      await waitFor(
        async () => (await session.executeScript('return window.__frameMessages')).includes('frame navigated'),
        { what: 'the framed page to navigate its own frame' },
      )
    } else {
      await clickAt(session, 200, 150)
    }
    if (taken) await waitFor(() => server.requests.includes(taken), { what: `the framed page's attempt (${name})` })
    await sleep(1000)
    await waitFor(() => showsProgramPage(session), { what: `the program's page in the window after: ${name}` })
    server.requests.length = 0
  }
})

test("the page's own navigation to a web address opens the browser and the window keeps the page", async () => {
  const { session } = driven
  const address = `${server.origin}/taken-by-page.html`
  await session.executeScript('location.href = arguments[0]', [address])
  await waitFor(async () => (await browser.opened()).includes(address), {
    what: 'the address to reach the recording browser',
  })
  await sleep(500)
  assert.equal(await showsProgramPage(session), true)
})

test('the page cannot empty its window either: after about:blank the program\'s page comes back', async () => {
  const { session } = driven
  await session.executeScript('location.href = "about:blank"')
  await sleep(1000)
  await waitFor(() => showsProgramPage(session), { what: "the program's page to come back" })
})

test("the launcher's framed pages sandbox their frames: a click in the framed site does not even try", async () => {
  const { session } = driven
  for (const route of ['#/tools-web', '#/chatroom', '#/update']) {
    await session.executeScript('location.hash = arguments[0]', [route])
    const frame = await waitFor(
      () =>
        session.executeScript(
          'const frame = document.querySelector("iframe"); return frame ? { sandbox: frame.getAttribute("sandbox") } : null',
        ),
      { what: `the frame of ${route}` },
    )
    assert.deepEqual((frame.sandbox ?? '').split(/\s+/).sort(), [
      'allow-forms',
      'allow-popups',
      'allow-same-origin',
      'allow-scripts',
    ])
  }
  // The update page's frame, showing a site that tries to take the window on a click.
  const name = 'top.location on a click'
  server.requests.length = 0
  await session.executeAsyncScript(
    `const [src, done] = arguments;
     const frame = document.querySelector('iframe.articleFrame');
     frame.onload = () => done(true);
     frame.src = src;`,
    [`${server.origin}${attackPath(name)}`],
  )
  const centre = await session.executeScript(
    `const r = document.querySelector('iframe.articleFrame').getBoundingClientRect();
     return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) }`,
  )
  await clickAt(session, centre.x, centre.y)
  await sleep(1500)
  assert.equal(server.requests.includes(ATTACKS[name].taken), false, 'the web view refused the attempt itself')
  assert.equal(await showsProgramPage(session), true)
})
