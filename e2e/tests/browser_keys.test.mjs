// The reload keys: F5, Ctrl+R and Ctrl+Shift+R reload unless the page cancelled the key.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { makeSandbox, startDriven, stopDriven } from '../lib/program.mjs'
import { createWindow } from '../lib/bridge.mjs'
import { startStaticServer } from '../lib/static_server.mjs'
import { sleep, waitFor } from '../lib/wait.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'

let sandbox
let driven
let server

before(async () => {
  server = await startStaticServer({ '/plain.html': '<!doctype html><title>plain page</title><p>no key guard here</p>' })
  sandbox = await makeSandbox('keys')
  driven = await startDriven(sandbox)
})

after(async () => {
  await stopDriven(driven)
  await sandbox.remove()
  await server.close()
})

async function sameDocument(session) {
  try {
    return (await session.executeScript('return window.__sameDocument === true')) === true
  } catch {
    return false // the page is reloading
  }
}

test('keys the page cancels do not reload; Ctrl+Shift+R, which it lets pass, does', async () => {
  const { session } = driven
  await session.executeScript(`
    document.addEventListener('keydown', (event) => {
      if (event.key === 'F5' || (event.ctrlKey && event.key === 'r')) event.preventDefault();
    });
    window.__sameDocument = true;`)
  await pressKeysInWindow('LarkspurTools', 'F5', sandbox.env)
  await pressKeysInWindow('LarkspurTools', 'ctrl+r', sandbox.env)
  await sleep(1000)
  assert.equal(await sameDocument(session), true, 'cancelled keys must not reload')

  await pressKeysInWindow('LarkspurTools', 'ctrl+shift+r', sandbox.env)
  await waitFor(async () => !(await sameDocument(session)), { what: 'Ctrl+Shift+R to reload the page' })
})

test('F5 and Ctrl+R reload a page that does not cancel them', async () => {
  const { session } = driven
  const created = await createWindow(session, 'plain', `${server.origin}/plain.html`, { title: 'plain page' })
  assert.equal(created.ok, true, created.error)
  const loads = () => server.requests.filter((request) => request === '/plain.html').length
  await waitFor(() => loads() === 1, { what: 'the plain page to load' })
  await sleep(300)
  await pressKeysInWindow('plain page', 'F5', sandbox.env)
  await waitFor(() => loads() === 2, { what: 'F5 to reload the plain page' })
  await sleep(300)
  await pressKeysInWindow('plain page', 'ctrl+r', sandbox.env)
  await waitFor(() => loads() === 3, { what: 'Ctrl+R to reload the plain page' })
})
