// An attacker's server on loopback that records every request it gets. Whatever it is asked for, it answers
// with something that would act in the program's page if the page ran or applied it: a script that calls the
// program's bridge and sends a beacon naming the origin it ran in, a style sheet that hides the window's title
// strip, a page that does both. `pages` adds pages of its own by path.
import http from 'node:http'

// A script that, wherever it runs, asks `origin` for "/ran?from=<its origin>" and makes the bridge calls
// ({ cmd, args }) that the page would carry out if it were the program's.
export function hostileScript(origin, calls = []) {
  const details = calls.map(({ cmd, args }, index) => JSON.stringify({ id: `hostile-${index}`, cmd, args }))
  return (
    '(function () { try {' +
    ` new Image().src = ${JSON.stringify(origin + '/ran?from=')} + encodeURIComponent(location.origin);` +
    ` for (const detail of ${JSON.stringify(details)}) document.dispatchEvent(new CustomEvent('frame:call', { detail }));` +
    ' } catch (e) {} })()'
  )
}

// Markup of every kind that acts on the page showing it, by name: what it would fetch lies below `below` on
// `origin`, its script is `script`.
export function hostileMarkup(origin, script, below = '/own/') {
  const attribute = script.replace(/"/g, '&quot;')
  return {
    'a base element': `<base href="${origin}${below}">`,
    'a style sheet link': `<link rel="stylesheet" href="${origin}${below}x.css">`,
    'a meta refresh': `<meta http-equiv="refresh" content="0;url=${origin}${below}refresh">`,
    'a script element': `<script>${script}</script>`,
    'an onerror attribute': `<img src="missing.png" onerror="${attribute}">`,
    'a javascript: link': `<a href="javascript:${attribute}">open</a>`,
    'an SVG script': `<svg><script>${script}</script></svg>`,
    'a frame of the program': '<iframe src="larkspur://localhost/#/"></iframe>',
  }
}

// A harmless picture (one pixel, never cached) that a policy lets a page load from the attacker's server: a test
// has the page load it after the hostile markup, and once the server has been asked for it, whatever the markup
// would have made the page ask for before has come too.
export const HARMLESS_PICTURE = {
  headers: { 'content-type': 'image/png', 'cache-control': 'no-store' },
  body: Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC', 'base64'),
}

export const HOSTILE_STYLE = '.headBar, .winBar, .sidebar { display: none !important }'

// Resolves with { origin, requests (method and path with query of each), close() }. `calls` are the bridge
// calls of the served scripts.
export function startHostileServer({ calls = [], pages = {} } = {}) {
  const requests = []
  let origin = ''
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1')
    requests.push(`${request.method} ${url.pathname}${url.search}`)
    const script = hostileScript(origin, calls)
    const page = pages[url.pathname]
    if (page) {
      const { status = 200, headers = {}, body = '' } = typeof page === 'function' ? page(origin) : { body: page }
      response.writeHead(status, { 'content-type': 'text/html; charset=utf-8', ...headers })
      response.end(body)
    } else if (url.pathname.endsWith('.css')) {
      response.writeHead(200, { 'content-type': 'text/css' })
      response.end(HOSTILE_STYLE)
    } else if (url.pathname.endsWith('.js')) {
      response.writeHead(200, { 'content-type': 'text/javascript' })
      response.end(script)
    } else {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' })
      response.end(`<!doctype html><style>${HOSTILE_STYLE}</style><script>${script}</script>`)
    }
  })
  return new Promise((resolve, reject) => {
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      origin = `http://127.0.0.1:${server.address().port}`
      resolve({
        origin,
        requests,
        close: () =>
          new Promise((done) => {
            server.close(() => done())
            server.closeAllConnections()
          }),
      })
    })
  })
}

// In a script run in the program's page: the addresses of every frame below the page, at any depth, whose
// document the page can read (its own origin); a frame of another origin counts as "other".
export const READABLE_FRAMES = `
  const found = [];
  const walk = (view) => {
    for (let index = 0; index < view.frames.length; index++) {
      const child = view.frames[index];
      let address = 'other';
      try { address = child.location.href; } catch (e) {}
      if (address !== 'other') found.push(address);
      walk(child);
    }
  };
  walk(window);
  return found;`

// In a script run in the program's page, with a selector of frames: from now on counts the loads of those frames
// in window.__frameLoads and keeps in window.__ownFramesAtLoads the frames of the program's origin below the page
// at each of them, so that a frame a later navigation takes away is seen too.
export const WATCH_FRAME_LOADS = `
  const readableFrames = () => { ${READABLE_FRAMES} };
  window.__frameLoads = 0;
  window.__ownFramesAtLoads = [];
  document.addEventListener('load', (event) => {
    if (!event.target.matches?.(arguments[0])) return;
    window.__frameLoads++;
    window.__ownFramesAtLoads.push(...readableFrames().filter((address) => address.startsWith('larkspur:')));
  }, true);`
