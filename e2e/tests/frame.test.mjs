// The frame on its own: frame_tiny (frame/example), a program of one window and a few commands, so that what
// is tested here does not depend on the launcher's pages.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { createWindow, eventsInPage, frameCall, frameCallStarted, frameCallText, listenInPage } from '../lib/bridge.mjs'
import { startStaticServer } from '../lib/static_server.mjs'
import { waitFor } from '../lib/wait.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'

const binary = process.env.FRAME_TINY_BINARY

let sandbox
let tiny
let server

before(async () => {
  server = await startStaticServer({ '/plain.html': '<!doctype html><title>plain page</title><p>no key guard here</p><img src="/plain-shown.png">' })
  tiny = await startDrivenProgram({ name: 'frame', binary })
  sandbox = tiny.sandbox
})

after(async () => {
  await tiny?.stop()
  await server.close()
})

test('the command table reads each kind of argument in order, matches names exactly and rejects with the body text', async () => {
  const { session } = tiny
  const args = { text: '你好', flag: true, record: { a: [1] }, list: [1, 'two'], extra: 0 }
  const echoed = await frameCall(session, 'echo', args)
  assert.deepEqual(echoed.value, { text: '你好', flag: true, record: { a: [1] }, list: [1, 'two'], window: 'tiny' })

  const rejected = async (cmd, callArgs) => (await frameCall(session, cmd, callArgs)).error
  assert.equal(await rejected('echo', { flag: 'yes' }),
    'invalid argument text for command echo: command echo is missing the required key text')
  assert.equal(await rejected('echo', { text: 't', flag: 'yes', record: 5 }),
    'invalid argument flag for command echo: expected a boolean, found a string')
  assert.equal(await rejected('echo', { text: 't', flag: false, record: {}, list: {} }),
    'invalid argument list for command echo: expected an array, found an object')
  for (const name of ['open_everything', 'Echo', 'echo ', 'ech', '']) {
    assert.equal(await rejected(name, {}), `Command ${name} not found`)
  }
  assert.equal(await rejected('refuse', { text: '工具未安装' }), '工具未安装')
})

test('a pool command answers later while the window goes on serving calls', async () => {
  const { session } = tiny
  const later = frameCall(session, 'echo_later', { text: 'later' })
  const now = await frameCall(session, 'echo', { text: 'now', flag: false, record: {}, list: [] })
  assert.equal(now.value.text, 'now')
  const answered = await later
  assert.deepEqual({ ok: answered.ok, value: answered.value }, { ok: true, value: 'later' })
  assert.match((await frameCall(session, 'echo_later', {})).error, /missing the required key text/)
})

test('show_main_window answers null and emits "main-window-shown" to listening pages', async () => {
  const { session } = tiny
  await listenInPage(session, 'main-window-shown')
  const reply = await frameCall(session, 'show_main_window', { ignored: 1 })
  assert.deepEqual({ ok: reply.ok, value: reply.value }, { ok: true, value: null })
  const events = await waitFor(async () => {
    const received = await eventsInPage(session, 'main-window-shown')
    return received.length > 0 && received
  }, { what: 'main-window-shown' })
  assert.equal(events[0].payload, null)
})

test('calls the frame cannot read get one answer naming the fault, and deep arguments do not end the program', async () => {
  const { session, program } = tiny
  const deep = (levels) => `{"id":"deep","cmd":"echo","args":{"a":${'['.repeat(levels)}${']'.repeat(levels)}}}`
  const calls = [
    // A lone surrogate: half an emoji cut off.
    ['{"id":"half","cmd":"echo","args":{"text":"\\ud83d"}}', 'half', /^the call is not valid JSON: .*surrogate/],
    ['{"id":1e400,"cmd":"exit_app","args":{}}', null, /^the call is not valid JSON: number overflow parsing '1e400'/],
    [deep(100_000), 'deep', /^the arguments of echo nest deeper than 128 levels$/],
  ]
  for (const [text, id, error] of calls) {
    const reply = await frameCallText(session, text, id)
    assert.equal(reply.timedOut, undefined, `no answer to ${text.slice(0, 60)}`)
    assert.equal(reply.ok, false)
    assert.match(reply.error, error)
    assert.ok(program.running, `${text.slice(0, 60)} ended the program:\n${program.stderr}`)
  }
  // Arguments at the bound still reach the command.
  const reply = await frameCallText(session, deep(127), 'deep')
  assert.match(reply.error, /^invalid argument text for command echo: .*missing the required key text$/)
})

test('operations that are not granted are refused and have no effect; granted ones run', async () => {
  const { session } = tiny
  for (const operation of ['window|show', 'window|hide', 'window|set_size', 'window|maximize', 'webview|set_webview_zoom']) {
    const reply = await frameCall(session, `plugin:${operation}`, {})
    assert.deepEqual({ ok: reply.ok, error: reply.error }, { ok: false, error: `operation ${operation} is not allowed` })
  }
  assert.equal((await frameCall(session, 'plugin:window|is_visible')).value, true, 'hide was refused')
  const pinned = await frameCall(session, 'plugin:window|set_always_on_top', { value: true })
  assert.equal(pinned.ok, true, pinned.error)
  assert.equal((await frameCall(session, 'plugin:window|is_always_on_top')).value, true)
  const folder = await frameCall(session, 'plugin:path|resolve_directory', { directory: 'AppData' })
  assert.equal(folder.value, `${sandbox.folders.data}/org.example.frametiny`)
  assert.ok((await session.url()).startsWith('frametiny://localhost/'), 'the scheme is the context\'s')
})

test('malformed operation calls are answered with an error and the program goes on', async () => {
  const { session, program } = tiny
  const calls = [
    ['plugin:event|listen', { event: 'x', handlerId: 7001, ownWindow: 1 }],
    ['plugin:event|listen', { event: 'x', handlerId: 'seven' }],
    ['plugin:event|listen', { handlerId: 7002 }],
    ['plugin:window|set_always_on_top', { value: 'yes' }],
    ['plugin:window|minimize', { label: 5 }],
    ['plugin:webview|create_webview_window', { options: 'tiny' }],
    ['plugin:webview|create_webview_window', { options: { label: 'wide', width: 'wide' } }],
  ]
  for (const [cmd, args] of calls) {
    const reply = await frameCall(session, cmd, args)
    assert.equal(reply.ok, false, `${cmd} ${JSON.stringify(args)} must be refused`)
    assert.equal(typeof reply.error, 'string')
    assert.ok(program.running, `${cmd} ${JSON.stringify(args)} ended the program:\n${program.stderr}`)
  }
  assert.equal((await frameCall(session, 'plugin:window|is_visible')).value, true)
})

test('a window created by a page gets created, its label cannot be taken twice, and it closes', async () => {
  const { session } = tiny
  const fields = { url: '/', visible: false }
  const created = await createWindow(session, 'second', '/', fields)
  assert.equal(created.ok, true, created.error)
  const again = await createWindow(session, 'second', '/', fields)
  assert.deepEqual({ ok: again.ok, error: again.error }, { ok: false, error: 'a window with label second already exists' })
  assert.equal((await frameCall(session, 'plugin:window|is_visible', { label: 'second' })).value, false)
  // Focus does not show a hidden window.
  await frameCall(session, 'plugin:window|set_focus', { label: 'second' })
  assert.equal((await frameCall(session, 'plugin:window|is_visible', { label: 'second' })).value, false)
  assert.equal((await frameCall(session, 'plugin:window|close', { label: 'second' })).ok, true)
  const gone = await frameCall(session, 'plugin:window|is_visible', { label: 'second' })
  assert.deepEqual({ ok: gone.ok, error: gone.error }, { ok: false, error: 'window not found: second' })
  assert.ok(tiny.program.running, 'closing a window without the exit-on-close handler leaves the program running')
})

test('F5 and Ctrl+R reload a page that does not cancel them', async () => {
  const { session } = tiny
  const created = await createWindow(session, 'plain', `${server.origin}/plain.html`, { title: 'plain page' })
  assert.equal(created.ok, true, created.error)
  // The page asks for its picture once it is parsed: a key pressed then reaches a page that is shown.
  const loads = () => server.requests.filter((request) => request === '/plain-shown.png').length
  await waitFor(() => loads() === 1, { what: 'the plain page to load' })
  await pressKeysInWindow('plain page', 'F5', sandbox.env)
  await waitFor(() => loads() === 2, { what: 'F5 to reload the plain page' })
  await pressKeysInWindow('plain page', 'ctrl+r', sandbox.env)
  await waitFor(() => loads() === 3, { what: 'Ctrl+R to reload the plain page' })
})

// Last: it ends the program.
test('closing the main window, with another window open, ends the program with exit code 0', async () => {
  const { session, program } = tiny
  assert.equal((await createWindow(session, 'other', '/', { title: 'other' })).ok, true)
  // The window closes under the call, so nothing waits for its answer.
  await frameCallStarted(session, 'plugin:window|close').catch(() => {})
  assert.deepEqual(await program.waitForExit(10_000), { code: 0, signal: null }, program.stderr)
})
