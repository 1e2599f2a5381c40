// The reload keys in the launcher's page: F5 and Ctrl+R do not reload when the page cancels them, Ctrl+Shift+R
// does (a page that cancels nothing: frame.test.mjs).
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { waitFor } from '../lib/wait.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'

let sandbox
let launcher

before(async () => {
  launcher = await startDrivenProgram({ name: 'keys' })
  sandbox = launcher.sandbox
})

after(async () => {
  await launcher?.stop()
})

async function sameDocument(session) {
  try {
    return (await session.executeScript('return window.__sameDocument === true')) === true
  } catch {
    return false // the page is reloading
  }
}

test('keys the page cancels do not reload; Ctrl+Shift+R, which it lets pass, does', async () => {
  const { session } = launcher
  await session.executeScript(`
    window.__keysSeen = [];
    document.addEventListener('keydown', (event) => {
      window.__keysSeen.push(event.key);
      if (event.key === 'F5' || (event.ctrlKey && event.key === 'r')) event.preventDefault();
    });
    window.__sameDocument = true;`)
  await pressKeysInWindow('LarkspurTools', 'F5', sandbox.env)
  await pressKeysInWindow('LarkspurTools', 'ctrl+r', sandbox.env)
  // A key pressed after them reaches the same document only if neither reloaded it.
  await pressKeysInWindow('LarkspurTools', 'F2', sandbox.env)
  await waitFor(async () => (await session.executeScript('return window.__keysSeen || []')).includes('F2'), {
    what: 'a later key to reach the same document',
  })
  assert.equal(await sameDocument(session), true, 'cancelled keys must not reload')

  await pressKeysInWindow('LarkspurTools', 'ctrl+shift+r', sandbox.env)
  await waitFor(async () => !(await sameDocument(session)), { what: 'Ctrl+Shift+R to reload the page' })
})
