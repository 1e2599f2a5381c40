// The launcher with the real API tester among its own files: the card reads "已内置" and a click starts it.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { APITEST_BINARY } from '../lib/program.mjs'
import { card, startLauncher, waitForBadge } from '../lib/launcher_sandbox.mjs'
import { clickElement } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'
import { countWindowsTitled, pressKeysInWindow } from '../lib/x11.mjs'

const run = promisify(execFile)
const TITLE = 'LarkspurApiTest'

// The process id the tester's window announces, for clean-up after a failure (the launcher does not wait for it).
async function testerPid(env) {
  const { stdout } = await run('xdotool', ['search', '--name', `^${TITLE}$`, 'getwindowpid'], { env }).catch(() => ({ stdout: '' }))
  return Number.parseInt(stdout, 10) || null
}

test('the launcher shows the bundled API tester as "已内置" and starts it with a click', {
  skip: !APITEST_BINARY && 'the API tester is not configured (LARKSPUR_APITEST_BINARY)',
}, async () => {
  const launcher = await startLauncher('apitest-launch', {
    windowManager: true,
    prepare: async (sandbox) => {
      const bundled = sandbox.bundledPath('apitest')
      await fs.mkdir(path.dirname(bundled), { recursive: true })
      await fs.copyFile(APITEST_BINARY, bundled)
      await fs.chmod(bundled, 0o755)
    },
  })
  const { sandbox } = launcher
  let pid = null
  try {
    await waitForBadge(launcher.session, 'apitest', '已内置')
    await clickElement(launcher.session, card('apitest'))
    await waitFor(async () => (await countWindowsTitled(TITLE, sandbox.env)) > 0, {
      timeoutMs: 20_000,
      what: 'the API tester window to open',
    })
    pid = await testerPid(sandbox.env)
    assert.ok(pid, 'the tester window names its process')

    // Closed through the system, the tester ends; the launcher goes on.
    await pressKeysInWindow(TITLE, 'alt+F4', sandbox.env)
    await waitFor(async () => {
      try {
        process.kill(pid, 0)
        return false
      } catch {
        return true
      }
    }, { what: 'the API tester to end' })
    pid = null
    assert.ok(launcher.program.running, 'the launcher keeps running')
  } finally {
    if (pid) {
      try {
        process.kill(pid, 'SIGKILL')
      } catch {}
    }
    await launcher.stop()
  }
})
