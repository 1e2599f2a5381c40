// The API tester as a program: its window, a second start, the ways it ends, and the HTTP facility with its
// cookie jar, on the real program.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import fs from 'node:fs/promises'
import http from 'node:http'
import path from 'node:path'
import { promisify } from 'node:util'
import { APITEST_BINARY, startPlain } from '../lib/program.mjs'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { createWindow, eventsInPage, frameCall, listenInPage } from '../lib/bridge.mjs'
import { clickElement, waitForElement } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'

const run = promisify(execFile)
const TITLE = 'LarkspurApiTest'
const skip = !APITEST_BINARY && 'the API tester is not configured (LARKSPUR_APITEST_BINARY)'

// The tester in a sandbox of its own, with a window manager (minimize, maximize, Alt+F4 and size limits need one).
async function withTester(name, body, { windowManager = true } = {}) {
  const tester = await startDrivenProgram({ name, binary: APITEST_BINARY, windowManager })
  try {
    await body({ sandbox: tester.sandbox, driven: tester.driven, session: tester.session, program: tester.program })
  } finally {
    await tester.stop()
  }
}

async function windowCall(session, operation) {
  const reply = await frameCall(session, `plugin:window|${operation}`, {})
  assert.equal(reply.ok, true, `${operation}: ${reply.error}`)
  return reply.value
}

// The main window's outer rectangle as the X server sees it (without the window manager's frame: it has none).
async function xGeometry(env) {
  const { stdout } = await run('xwininfo', ['-name', TITLE], { env })
  const field = (label) => Number(stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') }
}

test('the main window is 900 x 650, centred, frameless, transparent, resizable down to 800 x 650 and maximizable', { skip }, () =>
  withTester('apitest-window', async ({ sandbox, session }) => {
    assert.deepEqual(await session.windowRect(), { x: 190, y: 75, width: 900, height: 650 })
    assert.equal(await windowCall(session, 'title'), TITLE)
    assert.ok((await session.url()).startsWith('larkspur://localhost/'))
    const flags = {}
    for (const query of ['is_decorated', 'is_resizable', 'is_maximizable', 'is_minimizable', 'is_visible']) {
      flags[query] = await windowCall(session, query)
    }
    assert.deepEqual(flags, { is_decorated: false, is_resizable: true, is_maximizable: true, is_minimizable: true, is_visible: true })

    const hints = (await run('xprop', ['-name', TITLE, 'WM_NORMAL_HINTS'], { env: sandbox.env })).stdout
    assert.match(hints, /minimum size: 800 by 650/)
    assert.doesNotMatch(hints, /maximum size/)
    assert.match((await run('xwininfo', ['-name', TITLE], { env: sandbox.env })).stdout, /Depth: 32/)

    // The window manager keeps the window at its minimum size when asked for less, and lets it grow.
    await run('xdotool', ['search', '--name', `^${TITLE}$`, 'windowsize', '--sync', '500', '400'], { env: sandbox.env }).catch(() => {})
    await waitFor(async () => {
      const { width, height } = await xGeometry(sandbox.env)
      return width === 800 && height === 650
    }, { what: 'the window to stop at 800 x 650' })
    await run('xdotool', ['search', '--name', `^${TITLE}$`, 'windowsize', '1000', '700'], { env: sandbox.env })
    await waitFor(async () => {
      const { width, height } = await xGeometry(sandbox.env)
      return width === 1000 && height === 700
    }, { what: 'the window to grow to 1000 x 700' })

    await windowCall(session, 'toggle_maximize')
    await waitFor(() => windowCall(session, 'is_maximized'), { what: 'the window to be maximized' })
    await windowCall(session, 'toggle_maximize')
    await waitFor(async () => !(await windowCall(session, 'is_maximized')), { what: 'the window to be restored' })
  }))

test('the page reaches the two shared commands and nothing else', { skip }, () =>
  withTester('apitest-commands', async ({ session }) => {
    await waitForElement(session, '#winclose')
    assert.deepEqual(await session.executeScript('return location.hash'), '#/apitest', 'the address "/" leads to the page')
    await listenInPage(session, 'main-window-shown')
    const shown = await frameCall(session, 'show_main_window')
    assert.deepEqual({ ok: shown.ok, value: shown.value }, { ok: true, value: null })
    await waitFor(async () => (await eventsInPage(session, 'main-window-shown')).length === 1, { what: 'main-window-shown' })
    for (const name of ['is_tool_installed', 'launch_tool', 'Exit_app']) {
      const reply = await frameCall(session, name, { toolId: 'apitest' })
      assert.deepEqual({ ok: reply.ok, error: reply.error }, { ok: false, error: `Command ${name} not found` })
    }
  }, { windowManager: false }))

test('a second start exits 0 and brings the minimized window forward', { skip }, () =>
  withTester('apitest-second-start', async ({ sandbox, session, program }) => {
    await listenInPage(session, 'main-window-shown')
    await windowCall(session, 'minimize')
    await waitFor(() => windowCall(session, 'is_minimized'), { what: 'the window to be minimized' })

    const second = startPlain(sandbox, ['--ignored'])
    assert.deepEqual(await second.waitForExit(10_000), { code: 0, signal: null }, second.stderr)
    await waitFor(async () => !(await windowCall(session, 'is_minimized')), { what: 'the window to be restored' })
    await waitFor(async () => (await eventsInPage(session, 'main-window-shown')).length === 1, {
      what: 'main-window-shown after the hand-over',
    })
    assert.equal((await session.windowHandles()).length, 1, 'no second window')
    assert.ok(program.running)
  }))

// Opens a second window of the program (as the page preview does) and switches the session back to the main one.
async function openSecondWindow(session, label) {
  const main = await session.windowHandle()
  assert.equal((await createWindow(session, label, '/', { title: label })).ok, true)
  await waitFor(async () => (await session.windowHandles()).length === 2, { what: `the window ${label} to open` })
  await session.switchToWindow(main)
}

test('Alt+F4 on the main window ends the program with 0 while another window is open; closing the other one does not', { skip }, () =>
  withTester('apitest-alt-f4', async ({ sandbox, session, program }) => {
    await openSecondWindow(session, 'preview-one')
    await pressKeysInWindow('preview-one', 'alt+F4', sandbox.env)
    await waitFor(async () => (await session.windowHandles()).length === 1, { what: 'the other window to close' })
    // An answer after the close tells the program went on past it.
    assert.equal((await frameCall(session, 'plugin:event|emit', { event: 'still-running', payload: null })).timedOut, undefined)
    assert.ok(program.running, 'closing another window leaves the program running')

    await openSecondWindow(session, 'preview-two')
    await pressKeysInWindow(TITLE, 'alt+F4', sandbox.env)
    assert.deepEqual(await program.waitForExit(10_000), { code: 0, signal: null }, program.stderr)
  }))

test('the close button ends the program with 0 while another window is open', { skip }, () =>
  withTester('apitest-close-button', async ({ session, program }) => {
    await openSecondWindow(session, 'preview')
    await clickElement(session, '#winclose').catch(() => {}) // the page may be gone before the click answers
    assert.deepEqual(await program.waitForExit(10_000), { code: 0, signal: null }, program.stderr)
  }, { windowManager: false }))

// A loopback server that sets a cookie at /login and tells which cookie it got at /whoami.
async function startCookieServer() {
  const seen = []
  const server = http.createServer((request, response) => {
    seen.push({ path: request.url, cookie: request.headers.cookie ?? null, origin: request.headers.origin ?? null })
    if (request.url === '/login') {
      response.writeHead(200, { 'content-type': 'application/json', 'set-cookie': 'session=kept-1; Max-Age=3600; Path=/' })
      response.end(JSON.stringify({ ok: true }))
      return
    }
    response.writeHead(200, { 'content-type': 'text/plain' })
    response.end(`cookie: ${request.headers.cookie ?? ''}`)
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    seen,
    close: () => new Promise((done) => {
      server.close(() => done())
      server.closeAllConnections()
    }),
  }
}

// One request through the HTTP facility, as httpFetch makes it: start, send, read the body by its address.
async function fetchThroughFacility(session, url) {
  const started = await frameCall(session, 'plugin:http|fetch', { method: 'GET', url, headers: [], body: null })
  assert.equal(started.ok, true, started.error)
  const head = await frameCall(session, 'plugin:http|fetch_send', { rid: started.value })
  assert.equal(head.ok, true, head.error)
  const body = await frameCall(session, 'plugin:http|fetch_read_body', { rid: head.value.rid })
  assert.equal(body.ok, true, body.error)
  const text = await session.executeAsyncScript(
    'const [address, done] = arguments; fetch(address).then((r) => r.text()).then(done, (e) => done("failed: " + e))',
    [body.value.address],
  )
  return { status: head.value.status, text }
}

test('the page sends through the HTTP facility, and a cookie it was given survives a restart', { skip }, async () => {
  const server = await startCookieServer()
  let tester = null
  try {
    tester = await startDrivenProgram({ name: 'apitest-cookies', binary: APITEST_BINARY })
    const login = await fetchThroughFacility(tester.session, `${server.base}/login`)
    assert.deepEqual(login, { status: 200, text: '{"ok":true}' })
    assert.equal(server.seen[0].origin, 'larkspur://localhost')
    await frameCall(tester.session, 'exit_app', {}, 2000).catch(() => {})
    assert.deepEqual(await tester.program.waitForExit(10_000), { code: 0, signal: null }, tester.program.stderr)
    const jar = await fs.readFile(path.join(tester.sandbox.folders.data, 'com.larkspur.apitest', '.cookies'), 'utf8')
    assert.match(jar, /"raw_cookie":"session=kept-1;/)

    await tester.restart()
    const whoami = await fetchThroughFacility(tester.session, `${server.base}/whoami`)
    assert.deepEqual(whoami, { status: 200, text: 'cookie: session=kept-1' })
  } finally {
    await tester?.stop()
    await server.close()
  }
})

// A document that goes away takes along what it started and did not read: a reload cancels a request still
// receiving its body and forgets a whole body and a body address never fetched.
test('a small body comes with the head, and a reload releases what the page did not read', { skip }, async () => {
  let holdClosed = false
  const large = Buffer.alloc(200 * 1024, 7)
  const server = http.createServer((request, response) => {
    if (request.url === '/hold') {
      request.socket.on('close', () => {
        holdClosed = true
      })
      response.writeHead(200, { 'content-type': 'text/plain', 'content-length': '100' })
      response.write('the rest never comes')
      return
    }
    response.writeHead(200, { 'content-type': 'application/octet-stream' })
    response.end(request.url === '/small' ? Buffer.from([0, 1, 254, 255]) : large)
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const base = `http://127.0.0.1:${server.address().port}`
  const send = async (session, path, bodyInlineLimit) => {
    const request = { method: 'GET', url: base + path, headers: [], body: null, bodyInlineLimit }
    const reply = await frameCall(session, 'plugin:http|fetch_send', request)
    assert.equal(reply.ok, true, reply.error)
    return reply.value
  }
  try {
    await withTester('apitest-release', async ({ session }) => {
      const small = await send(session, '/small', 65536)
      assert.equal(small.body, 'AAH+/w==')
      const tooLarge = await send(session, '/large', 65536)
      assert.equal(tooLarge.body, undefined)

      const unread = await send(session, '/large')
      const held = await send(session, '/hold')
      const addressed = await frameCall(session, 'plugin:http|fetch_read_body', { rid: tooLarge.rid })
      assert.equal(addressed.ok, true, addressed.error)

      await session.executeScript('window.__beforeReload = true; setTimeout(() => location.reload(), 0)')
      await waitFor(
        async () => {
          try {
            return await session.executeScript('return !window.__beforeReload && document.readyState === "complete"')
          } catch {
            return false // the page is reloading
          }
        },
        { what: 'the page to reload' },
      )
      for (const rid of [unread.rid, held.rid]) {
        const read = await frameCall(session, 'plugin:http|fetch_read_body', { rid })
        assert.equal(read.ok, false)
        assert.match(read.error, /no response with id/)
      }
      const status = await session.executeAsyncScript(
        'const [address, done] = arguments; fetch(address).then((r) => done(r.status), (e) => done(String(e)))',
        [addressed.value.address],
      )
      assert.equal(status, 404)
      await waitFor(() => holdClosed, { what: 'the held request to be cancelled' })
    }, { windowManager: false })
  } finally {
    server.closeAllConnections()
    await new Promise((resolve) => server.close(resolve))
  }
})
