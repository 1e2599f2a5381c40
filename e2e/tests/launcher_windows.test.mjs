// The launcher's update window and reload keys, in the real launcher with a window manager on the display.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { frameCall } from '../lib/bridge.mjs'
import { clickAt, clickElement, holdsFor, pointerClickElement, waitForElement } from '../lib/elements.mjs'
import { startLauncher } from '../lib/launcher_sandbox.mjs'
import { focusedWindowTitle, typeIntoWindow } from '../lib/desktop.mjs'
import { waitFor } from '../lib/wait.mjs'

const UPDATE = 'larkspurToolUpdate'
const UPDATE_TITLE = 'LarkspurTool Update'

let sandbox
let launcher
let mainHandle

before(async () => {
  launcher = await startLauncher('windows', { windowManager: true })
  sandbox = launcher.sandbox
  mainHandle = await launcher.session.windowHandle()
})

after(async () => {
  await launcher?.stop()
})

async function updateWindowState(session) {
  const reply = await frameCall(session, 'plugin:window|is_visible', { label: UPDATE })
  if (!reply.ok) return { exists: false }
  const minimized = await frameCall(session, 'plugin:window|is_minimized', { label: UPDATE })
  return { exists: true, visible: reply.value, minimized: minimized.value }
}

async function otherHandles(session) {
  return (await session.windowHandles()).filter((handle) => handle !== mainHandle)
}

test('"更新" opens the update window once; a later click brings it back and opens no second one', async () => {
  const { session } = launcher
  assert.deepEqual(await otherHandles(session), [])
  await clickElement(session, '#updateEntry')
  const [updateHandle] = await waitFor(async () => {
    const handles = await otherHandles(session)
    return handles.length > 0 && handles
  }, { what: 'the update window' })
  // created hidden, made visible by its own page
  await waitFor(async () => (await updateWindowState(session)).visible === true, { what: 'the update window to show' })

  await session.switchToWindow(updateHandle)
  await waitForElement(session, '#winclose2')
  assert.equal(await session.title(), 'LarkspurTool')
  assert.match(await session.url(), /#\/update$/)
  await pointerClickElement(session, '#minimize2', { window: UPDATE_TITLE, env: sandbox.env })
  await session.switchToWindow(mainHandle)
  await waitFor(async () => (await updateWindowState(session)).minimized === true, { what: 'the update window to minimize' })

  await clickElement(session, '#updateEntry')
  await waitFor(async () => (await updateWindowState(session)).minimized === false, {
    what: 'the second click to un-minimize the update window',
  })
  await waitFor(async () => (await focusedWindowTitle(sandbox.env)) === UPDATE_TITLE, {
    what: 'the update window to have the focus',
  })
  assert.deepEqual(await otherHandles(session), [updateHandle], 'no second update window')
  await session.switchToWindow(updateHandle)
  assert.match(await session.url(), /#\/update$/, 'the open window keeps its address')

  // its close button closes only the update window; the label is free again afterwards
  await clickElement(session, '#winclose2').catch((error) => {
    // the window closes while the driver still answers the click
    if (!/no such window/.test(error.message)) throw error
  })
  await session.switchToWindow(mainHandle)
  await waitFor(async () => (await updateWindowState(session)).exists === false, { what: 'the update window to close' })
  assert.deepEqual(await otherHandles(session), [])
  await clickElement(session, '#updateEntry')
  await waitFor(async () => (await otherHandles(session)).length === 1, { what: 'a new update window' })
  await waitFor(async () => (await updateWindowState(session)).visible === true, { what: 'the new update window to show' })
})

test('the About box opens from "关于" and closes by its button, by Esc and by a click outside it', async () => {
  const { session } = launcher
  const aboutShown = async () => (await session.executeScript('return document.querySelector(".aboutBox") !== null')) === true
  const closers = [
    ['its close button', () => clickElement(session, '.aboutClose')],
    ['Esc', () => typeIntoWindow('LarkspurTools', ['Escape'], sandbox.env)],
    ['a click outside it', () => clickAt(session, 60, 300)],
  ]
  for (const [closer, close] of closers) {
    await clickElement(session, '#aboutEntry')
    await waitForElement(session, '.aboutBox')
    assert.equal(
      await session.executeScript('return document.activeElement.closest(".aboutBox a") === null'),
      true,
      'no link is focused (and ringed) on opening',
    )
    await close()
    await waitFor(async () => !(await aboutShown()), { what: `${closer} to close the About box` })
  }
})

// Marks the document and records how the page's key handling left each key-down (after the launcher's guard).
async function markDocument(session) {
  await session.executeScript(`
    window.__sameDocument = true;
    window.__keys = [];
    window.addEventListener('keydown', (event) => {
      if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
      window.__keys.push({ key: event.key, ctrl: event.ctrlKey, shift: event.shiftKey, cancelled: event.defaultPrevented });
    });`)
}

async function sameDocument(session) {
  try {
    return (await session.executeScript('return window.__sameDocument === true')) === true
  } catch {
    return false // the page is being reloaded
  }
}

async function reloadKeysDoNothing(session, title) {
  await markDocument(session)
  await typeIntoWindow(title, ['F5', 'ctrl+r'], sandbox.env)
  const keys = await waitFor(async () => {
    const seen = await session.executeScript('return window.__keys')
    return seen.length >= 2 && seen
  }, { what: `the keys to reach the page of "${title}"` })
  assert.deepEqual(
    keys.map(({ key, ctrl, cancelled }) => ({ key, ctrl, cancelled })),
    [
      { key: 'F5', ctrl: false, cancelled: true },
      { key: 'r', ctrl: true, cancelled: true },
    ],
  )
  // A watch, not a control: nothing the page sees is sure to come after a reload the key handler may still start.
  await holdsFor(() => sameDocument(session), 1500, { what: `the page of "${title}" (not reloaded)` })
}

test('F5 and Ctrl+R do nothing in the launcher\'s windows; Ctrl+Shift+R still reloads', async () => {
  const { session } = launcher
  const [updateHandle] = await otherHandles(session)
  await session.switchToWindow(updateHandle)
  await waitForElement(session, '#winclose2')
  await reloadKeysDoNothing(session, UPDATE_TITLE)

  await session.switchToWindow(mainHandle)
  await reloadKeysDoNothing(session, 'LarkspurTools')
  // the same path of keys does reload when the page lets the key pass
  await typeIntoWindow('LarkspurTools', ['ctrl+shift+r'], sandbox.env)
  await waitFor(async () => !(await sameDocument(session)), { what: 'Ctrl+Shift+R to reload the main page' })
  await waitForElement(session, '[data-tool-id="editor"]', { timeoutMs: 20_000 })
})
