// Framed sites written by an attacker, in the real launcher's framed pages: sites that take their frame, a frame
// of their own, a refresh, a redirect or a new window to the program's own address, and a site holding every
// kind of markup that acts on the page showing it. The launcher's page applies none of it and no frame ever
// holds the program's origin: the attacker's server (loopback, recording every request) never hears from the
// program's origin, no bridge call of the attacker's arrives, and the page keeps its base and its sidebar.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { hostileMarkup, hostileScript, READABLE_FRAMES, startHostileServer, WATCH_FRAME_LOADS } from '../lib/hostile_server.mjs'
import { bridgeTraffic, recordBridgeTraffic } from '../lib/launcher_sandbox.mjs'
import { waitFor } from '../lib/wait.mjs'

const OWN = 'larkspur://localhost/'
const CALLS = [{ cmd: 'delete_tool', args: { toolId: 'jsonformat' } }]

// Each site, and how its attempt ends on a sound build: the framed page has loaded `loads` times once the attempt
// has run its course (a navigation refused by the page's policy loads the frame too; a site's load waits for the
// frames it holds), and a site that asks for a window then asks for /after-open.
function hostileSites(origin) {
  const script = hostileScript(origin, CALLS)
  return {
    '/script-navigation.html': { loads: 2, page: `<p>site</p><script>addEventListener('load', () => { location.href = '${OWN}' })</script>` },
    '/meta-refresh.html': { loads: 2, page: `<meta http-equiv="refresh" content="0;url=${OWN}"><p>site</p>` },
    '/own-frame.html': { loads: 1, page: `<p>site</p><iframe src="${OWN}#/tools"></iframe>` },
    '/redirect.html': { loads: 1, page: { status: 302, headers: { location: OWN }, body: '' } },
    '/new-window.html': {
      loads: 1,
      after: 'GET /after-open',
      page: `<p>site</p><script>window.open('${OWN}#/tools'); new Image().src = '/after-open'</script>`,
    },
    // the site with its frame of the program, then the page its refresh goes to
    '/markup.html': { loads: 2, page: `${Object.values(hostileMarkup(origin, script, '/based/')).join('\n')}<p>site</p>` },
  }
}

let server
let launcher

before(async () => {
  const site = (path) => (origin) => {
    const { page } = hostileSites(origin)[path]
    return typeof page === 'string' ? { body: page } : page
  }
  const paths = Object.keys(hostileSites(''))
  server = await startHostileServer({ calls: CALLS, pages: Object.fromEntries(paths.map((path) => [path, site(path)])) })
  launcher = await startDrivenProgram({ name: 'launcher-hostile' })
})

after(async () => {
  await launcher?.stop()
  await server.close()
})

const session = () => launcher.session

test('no framed site brings the program\'s origin into a frame or acts on the launcher\'s page', async () => {
  await session().executeScript('location.hash = "#/tools-web"')
  await waitFor(() => session().executeScript('return !!document.querySelector("iframe.webFrame")'), { what: 'the framed page' })
  await recordBridgeTraffic(session())
  await session().executeScript(WATCH_FRAME_LOADS, ['iframe.webFrame'])
  for (const [path, { loads, after = null }] of Object.entries(hostileSites(server.origin))) {
    const before = server.requests.length
    await session().executeScript('window.__frameLoads = 0; document.querySelector("iframe.webFrame").src = arguments[0]', [
      `${server.origin}${path}`,
    ])
    await waitFor(() => server.requests.slice(before).some((line) => line.startsWith(`GET ${path}`)), { what: `the site ${path} to load` })
    await waitFor(
      async () =>
        (await session().executeScript('return window.__frameLoads')) >= loads && (after === null || server.requests.slice(before).includes(after)),
      { what: `${path}: the site's attempt to run its course (${loads} loads of the frame${after ? `, then ${after}` : ''})` },
    )
    const ownFrames = [
      ...(await session().executeScript('const seen = window.__ownFramesAtLoads; window.__ownFramesAtLoads = []; return seen')),
      ...(await session().executeScript(READABLE_FRAMES)).filter((address) => address.startsWith('larkspur:')),
    ]
    assert.deepEqual(ownFrames, [], `${path}: no frame of the program's origin, at any load of the frame or after`)
    const state = await session().executeScript(
      `const sidebar = document.querySelector('.sidebar');
       return {
         page: location.href.startsWith(arguments[0]),
         base: document.baseURI.startsWith(arguments[0]),
         sidebar: !!sidebar && getComputedStyle(sidebar).display !== 'none',
       }`,
      [OWN],
    )
    assert.deepEqual(state, { page: true, base: true, sidebar: true }, path)
    assert.deepEqual((await session().windowHandles()).length, 1, `${path}: no further window`)
  }
  assert.deepEqual(server.requests.filter((line) => line.includes('/ran?from=larkspur')), [], 'no script ran in the program\'s origin')
  assert.deepEqual((await bridgeTraffic(session(), 1000)).filter((line) => line.includes('hostile-')), [], 'no bridge call of the attacker\'s')
})
