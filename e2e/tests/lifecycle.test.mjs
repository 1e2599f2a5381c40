// Ending the launcher, and what survives a restart.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { makeSandbox, startDriven, stopDriven } from '../lib/program.mjs'
import { createWindow, frameCall } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'

test('exit_app ends the launcher with exit code 0, and web storage survives the restart', async () => {
  const sandbox = await makeSandbox('lifecycle')
  try {
    const first = await startDriven(sandbox)
    try {
      await first.session.executeScript(`localStorage.setItem('e2e-survives', 'kept across runs')`)
      await frameCall(first.session, 'exit_app', {}, 2000).catch(() => {})
      const exit = await first.program.waitForExit(10_000)
      assert.deepEqual(exit, { code: 0, signal: null }, first.program.stderr)
    } finally {
      await stopDriven(first)
    }

    const second = await startDriven(sandbox)
    try {
      const stored = await second.session.executeScript(`return localStorage.getItem('e2e-survives')`)
      assert.equal(stored, 'kept across runs')
    } finally {
      await stopDriven(second)
    }
  } finally {
    await sandbox.remove()
  }
})

test('closing the main window leaves the launcher running while another window is open; the last one ends it with 0', async () => {
  const sandbox = await makeSandbox('last-window')
  const driven = await startDriven(sandbox)
  try {
    const { session, program } = driven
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
    await stopDriven(driven)
    await sandbox.remove()
  }
})
