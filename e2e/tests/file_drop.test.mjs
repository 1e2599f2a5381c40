// Native file drop: a window created with dragDropEnabled reports dropped files to its page as window events;
// the launcher's main window (dragDropEnabled false) leaves drags to the page.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox, startDriven, stopDriven } from '../lib/program.mjs'
import { createWindow, frameCall } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { dragFilesTo } from '../lib/x11.mjs'

let sandbox
let driven
let source
let files

before(async () => {
  sandbox = await makeSandbox('file-drop')
  files = [path.join(sandbox.root, 'notes.md'), path.join(sandbox.root, 'second file.md')]
  for (const file of files) await fs.writeFile(file, '# dropped\n')
  source = spawn(process.env.LARKSPUR_DRAG_SOURCE, files, { env: sandbox.env, stdio: 'ignore' })
  driven = await startDriven(sandbox)
})

after(async () => {
  await stopDriven(driven)
  source.kill('SIGKILL')
  await sandbox.remove()
})

async function listenToWindowEvents(session, label, events) {
  await session.executeScript(`
    window.__drops = [];
    document.addEventListener('frame:event', (e) => window.__drops.push(JSON.parse(e.detail)));`)
  for (const [index, event] of events.entries()) {
    const reply = await frameCall(session, 'plugin:event|listen', { event, handlerId: 700 + index, windowLabel: label })
    assert.equal(reply.ok, true, reply.error)
  }
}

test('files dropped on a window with native file drop reach its page as paths', async () => {
  const { session } = driven
  const mainHandle = await session.windowHandle()
  const created = await createWindow(session, 'dropzone', '/', { title: 'drop zone', center: true, decorations: false })
  assert.equal(created.ok, true, created.error)
  const handle = await waitFor(async () => (await session.windowHandles()).find((h) => h !== mainHandle), {
    what: 'the drop zone window',
  })
  await session.switchToWindow(handle)
  await waitFor(async () => (await session.executeScript('return document.readyState')) === 'complete')
  await listenToWindowEvents(session, 'dropzone', ['frame://drag-enter', 'frame://drag-drop'])

  // The drop zone is centred: 400 x 300 on 1280 x 800.
  await dragFilesTo(640, 400, sandbox.env)
  const dropped = await waitFor(
    async () => (await session.executeScript('return window.__drops')).find((e) => e.event === 'frame://drag-drop'),
    { timeoutMs: 20_000, what: 'the drop to reach the page' },
  )
  assert.deepEqual(dropped.payload.paths, files)
  assert.equal(dropped.windowLabel, 'dropzone')
  const entered = (await session.executeScript('return window.__drops')).filter((e) => e.event === 'frame://drag-enter')
  assert.equal(entered.length, 1)
  await frameCall(session, 'plugin:window|close', {}, 2000).catch(() => {})
  await session.switchToWindow(mainHandle)
})

test('the main window, without native file drop, leaves the drop to the web view', async () => {
  const { session } = driven
  await listenToWindowEvents(session, 'mainWin', ['frame://drag-enter', 'frame://drag-drop'])
  // The page takes the drop itself, as any web page may: the web view hands it the browser's own drag events.
  await session.executeScript(`
    window.__domDrops = [];
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      window.__domDrops.push(Array.from(e.dataTransfer.types));
    });`)
  const pageDrops = async () => (await session.executeScript('return window.__domDrops')).length > 0
  // A drag through the X server can be lost on a loaded machine; one more try tells that apart from a fault.
  for (let attempt = 1; attempt <= 2; attempt++) {
    await dragFilesTo(640, 400, sandbox.env)
    const arrived = await waitFor(pageDrops, { timeoutMs: 10_000, what: 'the drop to reach the page' }).catch(
      (error) => (attempt === 2 ? Promise.reject(error) : false),
    )
    if (arrived) break
  }
  const [types] = await session.executeScript('return window.__domDrops')
  assert.ok(types.includes('text/uri-list'), `a drop of files, not ${types}`)
  assert.deepEqual(await session.executeScript('return window.__drops'), [], 'the frame reports no drag or drop')
})
