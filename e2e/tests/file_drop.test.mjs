// Native file drop: a window created with dragDropEnabled reports dropped files to its page as window events;
// the launcher's main window (dragDropEnabled false) leaves drags to the page.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { createWindow, frameCall } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { startDragSource } from '../lib/drag_source.mjs'

let launcher
let source
let files

before(async () => {
  launcher = await startDrivenProgram({
    name: 'file-drop',
    prepare: async (sandbox) => {
      files = [path.join(sandbox.root, 'notes.md'), path.join(sandbox.root, 'second file.md')]
      for (const file of files) await fs.writeFile(file, '# dropped\n')
      source = startDragSource(files, sandbox.env)
    },
  })
})

after(async () => {
  source?.stop()
  await launcher?.stop()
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
  const { session } = launcher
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
  await source.dragTo(640, 400)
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
  const { session } = launcher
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
  await source.dragUntil(640, 400, pageDrops, 'the drop to reach the page', { timeoutMs: 10_000 })
  const [types] = await session.executeScript('return window.__domDrops')
  assert.ok(types.includes('text/uri-list'), `a drop of files, not ${types}`)
  assert.deepEqual(await session.executeScript('return window.__drops'), [], 'the frame reports no drag or drop')
})
