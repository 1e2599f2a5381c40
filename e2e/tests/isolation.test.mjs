// Only the launcher's own pages reach its commands and operations.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { createWindow, eventsInPage, frameCall, listenInPage } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { startStaticServer } from '../lib/static_server.mjs'

// Tries every way into the bridge and keeps what it saw in window.__probe; a "report" message from the page that
// frames it brings the report as it stands (answers to its calls would count in it as they arrive).
const PROBE = `<!doctype html><meta charset="utf-8"><title>probe</title><script>
const report = { replies: 0, label: null };
document.addEventListener('frame:reply', () => report.replies++);
document.addEventListener('frame:label', (e) => (report.label = e.detail));
document.dispatchEvent(new CustomEvent('frame:whoami'));
const call = (target, id) => target.dispatchEvent(new CustomEvent('frame:call',
  { detail: JSON.stringify({ id, cmd: 'show_main_window', args: {} }) }));
report.webkit = typeof window.webkit;
try {
  window.webkit.messageHandlers.larkspur.postMessage(JSON.stringify({ id: 'direct', cmd: 'show_main_window', args: {} }));
  report.direct = 'sent';
} catch (e) { report.direct = 'unavailable'; }
try { call(top.document, 'via-top'); report.top = 'reached'; } catch (e) { report.top = 'blocked'; }
call(document, 'own-document');
window.__probe = report;
addEventListener('message', (e) => { if (e.data === 'report') parent.postMessage({ probe: report }, '*'); });
</script><p>probe</p>`

// The page itself still reaches the bridge: its own call, made after the probe's, is answered and its event
// arrives; had a call of the probe run, its event would be there too. Any answer to the probe came before.
async function onlyThePageRanTheCommand(session) {
  assert.equal((await frameCall(session, 'show_main_window')).ok, true)
  const events = await waitFor(async () => {
    const received = await eventsInPage(session, 'main-window-shown')
    return received.length > 0 && received
  }, { what: "the page's own command to run" })
  // (each listener of the page gets its own copy)
  assert.equal(events.filter((event) => event.handlerId === events[0].handlerId).length, 1, 'no command of the probe ran')
}

let launcher
let server

before(async () => {
  server = await startStaticServer({ '/probe.html': PROBE })
  launcher = await startDrivenProgram({ name: 'isolation' })
})

after(async () => {
  await launcher?.stop()
  await server.close()
})

test('a cross-origin frame inside the launcher page gets nothing', async () => {
  const { session } = launcher
  await listenInPage(session, 'main-window-shown')
  // the frame has loaded once its probe has run
  await session.executeAsyncScript(
    `const [src, done] = arguments;
     const frame = document.createElement('iframe');
     frame.id = 'probe';
     frame.onload = () => done(true);
     frame.src = src;
     document.body.appendChild(frame);`,
    [`${server.origin}/probe.html`],
  )
  assert.ok(server.requests.includes('/probe.html'))
  await onlyThePageRanTheCommand(session)
  const report = await session.executeAsyncScript(
    `const done = arguments[0];
     window.addEventListener('message', (e) => { if (e.data && e.data.probe) done(e.data.probe); });
     document.getElementById('probe').contentWindow.postMessage('report', '*');`,
  )
  assert.deepEqual(report, { replies: 0, label: null, webkit: 'undefined', direct: 'unavailable', top: 'blocked' })
})

test('a window that shows a remote address gets nothing', async () => {
  const { session } = launcher
  const mainHandle = await session.windowHandle()
  await listenInPage(session, 'main-window-shown')
  assert.equal((await createWindow(session, 'remote', `${server.origin}/probe.html`)).ok, true)
  const handle = await waitFor(async () => (await session.windowHandles()).find((h) => h !== mainHandle), {
    what: 'the remote window to appear to the driver',
  })
  await session.switchToWindow(handle)
  await waitFor(() => session.executeScript('return window.__probe || null'), { what: 'the probe to run' })
  await session.switchToWindow(mainHandle)
  await onlyThePageRanTheCommand(session)
  await session.switchToWindow(handle)
  const report = await session.executeScript('return window.__probe')
  assert.deepEqual(report, { replies: 0, label: null, webkit: 'undefined', direct: 'unavailable', top: 'reached' })
  await session.switchToWindow(mainHandle)
})
