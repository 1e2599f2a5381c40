// Ending the launcher, and what survives a restart.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { createWindow, frameCall } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'

test('exit_app ends the launcher with exit code 0, and web storage survives the restart', async () => {
  const launcher = await startDrivenProgram({ name: 'lifecycle' })
  try {
    await launcher.session.executeScript(`localStorage.setItem('e2e-survives', 'kept across runs')`)
    await frameCall(launcher.session, 'exit_app', {}, 2000).catch(() => {})
    const exit = await launcher.program.waitForExit(10_000)
    assert.deepEqual(exit, { code: 0, signal: null }, launcher.program.stderr)

    await launcher.restart()
    const stored = await launcher.session.executeScript(`return localStorage.getItem('e2e-survives')`)
    assert.equal(stored, 'kept across runs')
  } finally {
    await launcher.stop()
  }
})

test('closing the main window leaves the launcher running while another window is open; the last one ends it with 0', async () => {
  const launcher = await startDrivenProgram({ name: 'last-window' })
  try {
    const { session, program } = launcher
    assert.equal((await createWindow(session, 'larkspurToolUpdate', '#/update', { center: true, decorations: false })).ok, true)
    await frameCall(session, 'plugin:window|close', {}, 2000).catch(() => {})
    const handles = await waitFor(async () => {
      const now = await session.windowHandles()
      return now.length === 1 && now
    }, { what: 'the main window to close' })
    await session.switchToWindow(handles[0])
    await waitFor(async () => (await session.executeScript('return document.readyState')) === 'complete')
    // An answer after the close tells the launcher went on past it.
    assert.equal((await frameCall(session, 'plugin:event|emit', { event: 'still-running', payload: null })).timedOut, undefined)
    assert.ok(program.running, 'the update window keeps the launcher running')
    await frameCall(session, 'plugin:window|close', {}, 2000).catch(() => {})
    assert.deepEqual(await program.waitForExit(10_000), { code: 0, signal: null }, program.stderr)
  } finally {
    await launcher.stop()
  }
})
