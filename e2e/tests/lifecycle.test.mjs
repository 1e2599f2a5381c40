// Ending the launcher, and what survives a restart.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { makeSandbox, startDriven, stopDriven } from '../lib/program.mjs'
import { frameCall } from '../lib/bridge.mjs'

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
