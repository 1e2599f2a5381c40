// A program window keeps the program's page: neither a page framed in it nor the page itself can take the
// window to another site, nor a framed page to another of the program's pages; web addresses go to the user's
// browser (here a recording stand-in).
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { clickAt } from '../lib/elements.mjs'
import { installRecordingBrowser } from '../lib/recording_browser.mjs'
import { startStaticServer } from '../lib/static_server.mjs'
import { waitFor } from '../lib/wait.mjs'

// A framed page that tries to replace the window's page, on load (no user gesture) or on a click anywhere in it;
// `taken` is the address it asks the site for when the web view lets it try. The page that tries on load then
// navigates its own frame, which comes after its attempt.
const OWN_PAGE = 'larkspur://localhost/?taken#/tools'
const ATTACKS = {
  'top.location on load': {
    body: `<script>
      try { top.location = '/taken-on-load.html' } catch (e) {}
      location = '/frame-next.html'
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
  "top.location to another of the program's pages on a click": {
    body: `<button id="go" onclick="top.location = '${OWN_PAGE}'">go</button>`,
  },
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
// The click attack that then navigates its own frame: the site hears that navigation after the attempt's.
files['/attack-then-own-frame.html'] = `<!doctype html>${FILL}<button id="go" onclick="
  try { top.location = '/taken-on-click.html' } catch (e) {}
  location = '/frame-next.html'">go</button>`

let launcher
let server
let browser

before(async () => {
  server = await startStaticServer(files)
  launcher = await startDrivenProgram({
    name: 'top-navigation',
    prepare: async (sandbox) => {
      browser = await installRecordingBrowser(sandbox)
      sandbox.env.LARKSPUR_TRACE = '1' // the trace names each navigation the frame refuses
    },
  })
})

after(async () => {
  await launcher?.stop()
  await server.close()
})

const showsProgramPage = (session) =>
  session.executeScript('return document.readyState === "complete" && location.href.startsWith("larkspur://localhost/")')

// Marks the document the window shows, to tell it apart from one that replaces it.
const markDocument = (session, mark) => session.executeScript('window.__e2eDocument = arguments[0]', [mark])
const documentMark = (session) => session.executeScript('return window.__e2eDocument ?? null')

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
  const { session } = launcher
  for (const [name, { taken }] of Object.entries(ATTACKS)) {
    await markDocument(session, name)
    await frameOverPage(session, `${server.origin}${attackPath(name)}`)
    if (name.endsWith('on load')) {
      await waitFor(
        async () => (await session.executeScript('return window.__frameMessages')).includes('frame navigated'),
        { what: 'the framed page to navigate its own frame' },
      )
      // had the web view let the attempt go, the site heard it before the frame's own navigation
      if (server.requests.includes('/taken-on-load.html')) {
        await waitFor(async () => (await browser.opened()).includes(`${server.origin}/taken-on-load.html`), {
          what: 'the attempt on load to reach the recording browser',
        })
      }
    } else {
      await clickAt(session, 200, 150)
    }
    if (taken) {
      await waitFor(() => server.requests.includes(taken), { what: `the framed page's attempt (${name})` })
      // the program's answer to the attempt, once the site answered it: the address goes to the browser
      await waitFor(async () => (await browser.opened()).includes(`${server.origin}${taken}`), {
        what: `the attempt to reach the recording browser (${name})`,
      })
    } else if (name.includes("program's pages")) {
      await waitFor(() => launcher.program.stderr.includes(`navigation to the program's pages refused: ${OWN_PAGE}\n`), {
        what: "the frame to refuse the framed page's navigation to the program's other page",
      })
      assert.equal(await documentMark(session), name, 'the window keeps its document')
    } else if (name.includes('about:blank')) {
      // the empty page took the window's document; the program's page comes back as a new document
      await waitFor(async () => (await documentMark(session)) === null && (await showsProgramPage(session)), {
        what: "the program's page to come back after about:blank",
      })
    }
    await waitFor(() => showsProgramPage(session), { what: `the program's page in the window after: ${name}` })
    server.requests.length = 0
  }
})

test("the page's own navigation to a web address opens the browser and the window keeps the page", async () => {
  const { session } = launcher
  const address = `${server.origin}/taken-by-page.html`
  await markDocument(session, 'before the navigation')
  await session.executeScript('location.href = arguments[0]', [address])
  // the browser gets the address once the program has refused it to the window
  await waitFor(async () => (await browser.opened()).includes(address), {
    what: 'the address to reach the recording browser',
  })
  assert.equal(await showsProgramPage(session), true)
  assert.equal(await documentMark(session), 'before the navigation', 'the window keeps its document')
})

test('the page cannot empty its window either: after about:blank the program\'s page comes back', async () => {
  const { session } = launcher
  await markDocument(session, 'before about:blank')
  await session.executeScript('location.href = "about:blank"')
  // a new document of the program's page: the empty page took the window and the program's page came back
  await waitFor(async () => (await documentMark(session)) === null && (await showsProgramPage(session)), {
    what: "the program's page to come back",
  })
})

test("the launcher's framed pages sandbox their frames: a click in the framed site does not even try", async () => {
  const { session } = launcher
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
  // The update page's frame, showing a site that tries to take the window on a click and then navigates its own
  // frame.
  server.requests.length = 0
  await session.executeAsyncScript(
    `const [src, done] = arguments;
     const frame = document.querySelector('iframe.articleFrame');
     frame.onload = () => done(true);
     frame.src = src;`,
    [`${server.origin}/attack-then-own-frame.html`],
  )
  const centre = await session.executeScript(
    `const r = document.querySelector('iframe.articleFrame').getBoundingClientRect();
     return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) }`,
  )
  await clickAt(session, centre.x, centre.y)
  await waitFor(() => server.requests.includes('/frame-next.html'), { what: "the frame's own navigation after its attempt" })
  assert.equal(server.requests.includes('/taken-on-click.html'), false, 'the web view refused the attempt itself')
  assert.equal(await showsProgramPage(session), true)
})
