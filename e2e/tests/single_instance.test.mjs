// One running copy per user session: a second start hands over and ends; a stale lock lets a further copy run.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import fs from 'node:fs/promises'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { makeSandbox, startPlain } from '../lib/program.mjs'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { eventsInPage, frameCall, listenInPage } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { countWindowsTitled } from '../lib/x11.mjs'

async function isMinimized(session) {
  const reply = await frameCall(session, 'plugin:window|is_minimized')
  assert.equal(reply.ok, true, reply.error)
  return reply.value
}

test('a second start exits 0 within seconds, opens no window and restores the minimized main window', async () => {
  const launcher = await startDrivenProgram({ name: 'second-start', windowManager: true })
  const { sandbox } = launcher
  try {
    const { session } = launcher
    await listenInPage(session, 'main-window-shown')
    assert.equal((await frameCall(session, 'plugin:window|minimize')).ok, true)
    await waitFor(() => isMinimized(session), { what: 'the main window to be minimized' })
    const windowsBefore = await countWindowsTitled('LarkspurTools', sandbox.env)

    const started = Date.now()
    const second = startPlain(sandbox, ['--some', 'argument|with bar'])
    const exit = await second.waitForExit(5000)
    assert.deepEqual(exit, { code: 0, signal: null }, second.stderr)
    assert.ok(Date.now() - started < 5000)

    await waitFor(async () => !(await isMinimized(session)), { what: 'the main window to be restored' })
    assert.equal((await frameCall(session, 'plugin:window|is_visible')).value, true)
    const shown = await waitFor(async () => {
      const events = await eventsInPage(session, 'main-window-shown')
      return events.length > 0 && events
    }, { what: 'main-window-shown after the hand-over' })
    assert.equal(shown.length, 1)
    assert.equal(await countWindowsTitled('LarkspurTools', sandbox.env), windowsBefore, 'no new window')
    assert.deepEqual(await session.windowHandles().then((handles) => handles.length), 1)
    assert.ok(launcher.program.running, 'the running copy goes on')
  } finally {
    await launcher.stop()
  }
})

test('with the lock held and nobody answering, a further copy starts and works', async () => {
  let holder = null
  let launcher = null
  try {
    launcher = await startDrivenProgram({
      name: 'stale-lock',
      prepare: async (sandbox) => {
        const lockFolder = path.join(sandbox.folders.runtime, 'larkspur')
        await fs.mkdir(lockFolder, { recursive: true, mode: 0o700 })
        const lockPath = path.join(lockFolder, 'com.larkspur.larkspurtool.instance.lock')
        // A process that holds the lock but has no hand-over socket: a copy that hangs or died half-way.
        holder = spawn('flock', ['--exclusive', lockPath, 'sleep', '120'], { stdio: 'ignore' })
        await waitFor(
          () => new Promise((resolve) => spawn('flock', ['--nonblock', lockPath, 'true']).on('exit', (code) => resolve(code !== 0))),
          { what: 'the lock to be held' },
        )
      },
    })
    const reply = await frameCall(launcher.session, 'show_main_window')
    assert.equal(reply.ok, true, reply.error)
    assert.deepEqual(await launcher.session.windowRect(), { x: 165, y: 75, width: 950, height: 650 })
  } finally {
    await launcher?.stop()
    holder?.kill('SIGKILL')
  }
})

// Sends raw bytes to the running copy's hand-over socket and waits until it hangs up (or 5 s pass).
function sendRaw(socketPath, bytes) {
  return new Promise((resolve) => {
    const socket = net.connect(socketPath)
    const timer = setTimeout(() => socket.destroy(), 5000)
    socket.on('connect', () => socket.end(bytes))
    socket.on('data', () => {})
    socket.on('error', () => {})
    socket.on('close', () => {
      clearTimeout(timer)
      resolve()
    })
  })
}

function handoverFrame(tag, text, { declaredLength, terminator = true } = {}) {
  const body = Buffer.concat([Buffer.from(text), terminator ? Buffer.from([0]) : Buffer.alloc(0)])
  const head = Buffer.alloc(8)
  head.writeUInt32LE(tag, 0)
  head.writeUInt32LE(declaredLength ?? body.length, 4)
  return Buffer.concat([head, body])
}

test('bad hand-over messages leave the running copy working', async () => {
  const launcher = await startDrivenProgram({ name: 'bad-handover' })
  const { sandbox } = launcher
  try {
    const { session, program } = launcher
    await listenInPage(session, 'main-window-shown')
    const socketPath = path.join(sandbox.folders.runtime, 'larkspur', 'com.larkspur.larkspurtool.handover.sock')
    await sendRaw(socketPath, handoverFrame(1541, '/tmp\0larkspurtool'))
    await sendRaw(socketPath, handoverFrame(1542, '/tmp\0larkspurtool', { terminator: false }))
    await sendRaw(socketPath, handoverFrame(1542, 'x', { declaredLength: 0xffffffff }))
    await sendRaw(socketPath, Buffer.from([0x06, 0x06]))
    await sendRaw(socketPath, Buffer.alloc(0))
    assert.ok(program.running)
    assert.deepEqual(await eventsInPage(session, 'main-window-shown'), [], 'no bad message reached the callback')
    assert.equal((await frameCall(session, 'show_main_window')).ok, true)

    // A well-formed message whose bytes are not UTF-8 is handed over all the same.
    await sendRaw(socketPath, handoverFrame(1542, Buffer.from([0x2f, 0xff, 0x7c, 0x61])))
    await waitFor(async () => (await eventsInPage(session, 'main-window-shown')).length >= 2, {
      what: 'the well-formed hand-over to reach the callback',
    })
    const second = startPlain(sandbox)
    assert.deepEqual(await second.waitForExit(5000), { code: 0, signal: null }, second.stderr)
  } finally {
    await launcher.stop()
  }
})

test('idle and half-sent hand-over connections neither stall the window nor keep a second start out', async () => {
  const launcher = await startDrivenProgram({ name: 'idle-handover' })
  const { sandbox } = launcher
  const held = []
  let second = null
  try {
    const { session } = launcher
    await listenInPage(session, 'main-window-shown')
    const socketPath = path.join(sandbox.folders.runtime, 'larkspur', 'com.larkspur.larkspurtool.handover.sock')
    const message = handoverFrame(1542, '/tmp\0larkspurtool')
    for (let index = 0; index < 12; index += 1) {
      const socket = net.connect(socketPath)
      socket.on('error', () => {})
      await new Promise((resolve) => socket.on('connect', resolve))
      // Silent, a header only, or all but the last byte.
      if (index % 3 === 1) socket.write(message.subarray(0, 8))
      if (index % 3 === 2) socket.write(message.subarray(0, message.length - 1))
      held.push(socket)
    }

    // The window answers at once while those connections wait (each one used to hold it for 2 s).
    const began = Date.now()
    assert.equal((await frameCall(session, 'plugin:window|is_visible')).value, true)
    assert.ok(Date.now() - began < 1500, `a call took ${Date.now() - began} ms`)

    second = startPlain(sandbox, ['--again'])
    assert.deepEqual(await second.waitForExit(8000), { code: 0, signal: null }, second.stderr)
    await waitFor(async () => (await eventsInPage(session, 'main-window-shown')).length === 1, {
      what: 'the hand-over to reach the running copy',
    })
    assert.equal(await session.windowHandles().then((handles) => handles.length), 1)
  } finally {
    for (const socket of held) socket.destroy()
    if (second) await second.kill()
    await launcher.stop()
  }
})

test('a runtime folder that cannot be trusted ends the start with one line saying what is wrong and where', async () => {
  const sandbox = await makeSandbox('refused-runtime')
  try {
    const runtime = sandbox.folders.runtime
    const folder = path.join(runtime, 'larkspur')
    const cases = [
      ['open to others', () => fs.mkdir(folder, { mode: 0o755 }).then(() => fs.chmod(folder, 0o755)), `refusing to use the folder ${folder}: other users have access to it (mode 0755)`],
      ['a symbolic link', async () => {
        await fs.mkdir(path.join(sandbox.root, 'elsewhere'), { mode: 0o700 })
        await fs.symlink(path.join(sandbox.root, 'elsewhere'), folder)
      }, `refusing to use ${folder}: it is a symbolic link, not a folder`],
    ]
    if (process.getuid() === 0) {
      cases.push(['another user\'s', () => fs.mkdir(folder, { mode: 0o700 }).then(() => fs.chown(folder, 65534, 65534)), `refusing to use the folder ${folder}: it belongs to user 65534`])
    }
    for (const [name, prepare, expected] of cases) {
      await fs.rm(folder, { recursive: true, force: true })
      await prepare()
      const started = startPlain(sandbox)
      const exit = await started.waitForExit(10_000)
      assert.notEqual(exit.code, 0, name)
      const lines = started.stderr.split('\n').filter((line) => line !== '')
      assert.equal(lines.length, 1, `${name}: ${started.stderr}`)
      assert.ok(lines[0].startsWith('running the application failed: single-instance: '), `${name}: ${lines[0]}`)
      assert.ok(lines[0].includes(expected), `${name}: ${lines[0]}`)
    }
  } finally {
    await sandbox.remove()
  }
})

test('a runtime folder whose socket path passes the system limit still keeps one running copy', async () => {
  const long = path.join(os.tmpdir(), `larkspur-long-runtime-${process.pid}`, 'x'.repeat(100))
  await fs.mkdir(long, { recursive: true, mode: 0o700 })
  const launcher = await startDrivenProgram({
    name: 'long-runtime',
    prepare: (sandbox) => Object.assign(sandbox.env, { XDG_RUNTIME_DIR: long }),
  })
  try {
    const { sandbox, session } = launcher
    await listenInPage(session, 'main-window-shown')
    const second = startPlain(sandbox, ['--again'])
    assert.deepEqual(await second.waitForExit(8000), { code: 0, signal: null }, second.stderr)
    await waitFor(async () => (await eventsInPage(session, 'main-window-shown')).length === 1, {
      what: 'the hand-over through the long folder to reach the running copy',
    })
  } finally {
    await launcher.stop()
    await fs.rm(path.dirname(long), { recursive: true, force: true })
  }
})
