// The launcher's main window, its page's command calls and the access rules, on the real program.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { createWindow, frameCall, pageClientScript } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'

const run = promisify(execFile)

let sandbox
let launcher

before(async () => {
  launcher = await startDrivenProgram({ name: 'window' })
  sandbox = launcher.sandbox
})

after(async () => {
  await launcher?.stop()
})

test('the main window is 950 x 650, centred on the 1280 x 800 screen, frameless, fixed in size', async () => {
  const { session } = launcher
  assert.deepEqual(await session.windowRect(), { x: 165, y: 75, width: 950, height: 650 })
  assert.equal((await frameCall(session, 'plugin:window|title')).value, 'LarkspurTools')
  assert.ok((await session.url()).startsWith('larkspur://localhost/'))
  const flags = {}
  for (const query of ['is_decorated', 'is_resizable', 'is_maximizable', 'is_minimizable', 'is_visible']) {
    const reply = await frameCall(session, `plugin:window|${query}`, {})
    assert.equal(reply.ok, true, reply.error)
    flags[query] = reply.value
  }
  assert.deepEqual(flags, {
    is_decorated: false,
    is_resizable: false,
    is_maximizable: false,
    is_minimizable: true,
    is_visible: true,
  })
  // Toggling maximize is granted, but the window is not maximizable: nothing changes.
  assert.equal((await frameCall(session, 'plugin:window|toggle_maximize')).ok, true)
  assert.equal((await frameCall(session, 'plugin:window|is_maximized')).value, false)
  assert.deepEqual(await session.windowRect(), { x: 165, y: 75, width: 950, height: 650 })

  // What the window tells the X server: no decorations; every action but resize and maximize (Motif hints:
  // flags 0x3, functions 0x13 = all except resize and maximize, decorations 0); a fixed size; a 32-bit visual,
  // which makes its background transparent.
  const hints = (await run('xprop', ['-name', 'LarkspurTools', '_MOTIF_WM_HINTS', 'WM_NORMAL_HINTS'], { env: sandbox.env })).stdout
  assert.match(hints, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x3, 0x13, 0x0,/)
  assert.match(hints, /minimum size: 950 by 650/)
  assert.match(hints, /maximum size: 950 by 650/)
  const info = (await run('xwininfo', ['-name', 'LarkspurTools'], { env: sandbox.env })).stdout
  assert.match(info, /Depth: 32/)
})

test('an unknown or mistyped command is rejected with the frame text', async () => {
  const { session } = launcher
  for (const name of ['open_everything', 'Show_main_window', 'exit_app ', 'exit', '']) {
    const reply = await frameCall(session, name, {})
    assert.deepEqual({ ok: reply.ok, error: reply.error }, { ok: false, error: `Command ${name} not found` })
  }
  const reply = await frameCall(session, 'launch_tool', { toolId: 5 })
  assert.equal(reply.ok, false)
  assert.equal(reply.error, 'invalid argument toolId for command launch_tool: expected a string, found a number')
})

test('the window reports losing and regaining the focus to its page, and carries the program icon', async () => {
  const { session } = launcher
  const mainHandle = await session.windowHandle()
  await session.executeScript(`
    window.__focus = [];
    document.addEventListener('frame:event', (e) => {
      const message = JSON.parse(e.detail);
      if (message.handlerId >= 800 && message.handlerId < 802) window.__focus.push(message.event + ' ' + message.windowLabel);
    });`)
  for (const [index, event] of ['frame://blur', 'frame://focus'].entries()) {
    const reply = await frameCall(session, 'plugin:event|listen', { event, handlerId: 800 + index, windowLabel: 'mainWin' })
    assert.equal(reply.ok, true, reply.error)
  }
  assert.equal((await createWindow(session, 'other', '/', { width: 300, height: 200 })).ok, true)
  await frameCall(session, 'plugin:window|set_focus', { label: 'other' })
  await waitFor(async () => (await session.executeScript('return window.__focus')).includes('frame://blur mainWin'), {
    what: 'the main window to report the blur',
  })
  await frameCall(session, 'plugin:window|set_focus')
  await waitFor(async () => (await session.executeScript('return window.__focus')).includes('frame://focus mainWin'), {
    what: 'the main window to report the focus',
  })
  await frameCall(session, 'plugin:window|close', { label: 'other' })
  assert.equal(await session.windowHandle(), mainHandle)

  const { stdout } = await run('xprop', ['-name', 'LarkspurTools', '_NET_WM_ICON'], { env: sandbox.env, timeout: 5000 })
  assert.match(stdout, /Icon \(\d+ x \d+\)/)
})

test('start dragging moves the window with the pointer from the last button press', async () => {
  const { session } = launcher
  const before = await session.windowRect()
  // A press in an empty part of the sidebar; the page asks to drag the window as the title strip does. The frame
  // answers once the drag holds the pointer: the moves after that answer carry the window.
  await session.executeScript(`
    window.__dragAnswered = false;
    document.addEventListener('frame:reply', (e) => { if (JSON.parse(e.detail).id === 'drag') window.__dragAnswered = true; });
    document.addEventListener('mousedown', () => {
      document.dispatchEvent(new CustomEvent('frame:call',
        { detail: JSON.stringify({ id: 'drag', cmd: 'plugin:window|start_dragging', args: {} }) }));
    }, { once: true });`)
  const xdotool = (...args) => run('xdotool', args, { env: sandbox.env, timeout: 5000 })
  const x = before.x + 100
  const y = before.y + 480
  await xdotool('mousemove', String(x), String(y))
  await xdotool('mousedown', '1')
  await waitFor(() => session.executeScript('return window.__dragAnswered'), { what: 'the frame to answer the drag' })
  for (let step = 1; step <= 5; step++) await xdotool('mousemove', String(x - 10 * step), String(y - 8 * step))
  await xdotool('mouseup', '1')
  const moved = await waitFor(async () => {
    const rect = await session.windowRect()
    return rect.x !== before.x && rect
  }, { what: 'the window to move' })
  assert.deepEqual(moved, { x: before.x - 50, y: before.y - 40, width: 950, height: 650 })
})

test('a drag asked for after the button was released does not pin the window to the pointer', async () => {
  const { session } = launcher
  const before = await session.windowRect()
  // The page asks late, as it does when the main thread was busy: from the click event, which comes once the
  // button has been released.
  await session.executeScript(`
    ${await pageClientScript()}
    window.__lateDrag = null;
    document.addEventListener('click', () => {
      window.__e2eFrame.invoke('plugin:window|start_dragging').then(
        () => (window.__lateDrag = { ok: true }),
        (error) => (window.__lateDrag = { ok: false, error }),
      );
    }, { once: true });`)
  const xdotool = (...args) => run('xdotool', args, { env: sandbox.env, timeout: 5000 })
  const x = before.x + 100
  const y = before.y + 480
  await xdotool('mousemove', String(x), String(y))
  await xdotool('click', '1')
  await waitFor(() => session.executeScript('return window.__lateDrag'), { what: 'the late start_dragging answer' })
  await session.executeScript(`
    window.__lastPointer = null;
    document.addEventListener('mousemove', (event) => { window.__lastPointer = [event.screenX, event.screenY]; });`)
  for (let step = 1; step <= 5; step++) await xdotool('mousemove', String(x + 10 * step), String(y + 8 * step))
  // The page seeing the pointer's last position tells the moves have been handled: a window pinned to the
  // pointer would have followed them by then.
  await waitFor(async () => {
    const seen = await session.executeScript('return window.__lastPointer')
    return seen && seen[0] === x + 50 && seen[1] === y + 40
  }, { what: 'the page to see the pointer come to rest' })
  assert.deepEqual(await session.windowRect(), before)
})

test('the program scheme serves the embedded files with their types and answers a missing key with 404', async () => {
  const { session } = launcher
  const answers = await session.executeAsyncScript(
    `const done = arguments[0];
     const ask = async (path) => {
       const response = await fetch(path);
       return { path, status: response.status, type: response.headers.get('content-type'), size: (await response.text()).length };
     };
     const script = document.querySelector('script[type="module"][src]').getAttribute('src');
     Promise.all(['/', '/index.html', script, '/no/such/file.js', '/assets/'].map(ask)).then(done, (e) => done(String(e)));`,
  )
  const [root, index, script, missing, folder] = answers
  assert.equal(root.status, 200)
  assert.match(root.type, /^text\/html/)
  assert.deepEqual({ status: index.status, size: index.size }, { status: 200, size: root.size })
  assert.equal(script.status, 200)
  assert.match(script.type, /^text\/javascript/)
  assert.ok(script.size > 1000)
  assert.equal(missing.status, 404)
  assert.equal(folder.status, 404)
})
