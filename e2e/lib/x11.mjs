// The X display of a test: a window manager when a test needs one (minimize needs it), and the top-level windows.
import { execFile, spawn } from 'node:child_process'
import { promisify } from 'node:util'
import { waitFor } from './wait.mjs'

const run = promisify(execFile)

async function hasCommand(name) {
  try {
    await run('sh', ['-c', `command -v ${name}`])
    return true
  } catch {
    return false
  }
}

// Starts openbox on the test's display and waits until it manages the screen. Resolves with a stop function.
export async function startWindowManager(env) {
  if (!(await hasCommand('openbox'))) throw new Error('openbox is not installed (scripts/install-deps.sh installs it)')
  const child = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' })
  await waitFor(
    async () => {
      const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, timeout: 5000 })
      return stdout.includes('window id')
    },
    { timeoutMs: 30_000, what: 'the window manager to start' },
  )
  return async () => {
    child.kill('SIGTERM')
  }
}

// Names of the viewable top-level windows with this title (window managers' frames included in the tree).
export async function countWindowsTitled(title, env) {
  const { stdout } = await run('xwininfo', ['-root', '-tree'], { env, timeout: 5000 })
  return stdout.split('\n').filter((line) => line.includes(`"${title}"`)).length
}

// Gives the keyboard focus to the window with exactly this title. A window is named before it is mapped, and the X
// server refuses the focus to an unmapped window, so this tries again until the window can take it.
export async function focusWindowTitled(title, env) {
  await waitFor(
    async () => {
      await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`, 'windowfocus', '--sync'], { env, timeout: 5000 })
      return true
    },
    { timeoutMs: 15_000, intervalMs: 200, what: `the window "${title}" to take the focus` },
  )
}

// Real key presses through the X server (xdotool), into the window with this title: WebDriver's own key actions
// go straight to the page and never pass the window's key handling.
export async function pressKeysInWindow(title, keys, env) {
  await focusWindowTitled(title, env)
  await run('xdotool', ['key', '--clearmodifiers', keys], { env, timeout: 5000 })
}

// Waits until a window with exactly this title is mapped (shown on the screen).
export async function waitForWindowShown(title, env, timeoutMs = 20_000) {
  await waitFor(
    async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { env, timeout: 5000 })
      return stdout.trim() !== ''
    },
    { timeoutMs, intervalMs: 200, what: `the window "${title}" to show` },
  )
}

// The tooltips on screen: the viewable windows of the tooltip type (a web view's tooltip is a window of its own).
export async function shownTooltips(env) {
  let ids
  try {
    ids = (await run('xdotool', ['search', '--onlyvisible', '--class', '.'], { env, timeout: 5000 })).stdout.split('\n')
  } catch {
    return [] // xdotool ends with 1 when no window matches
  }
  const tooltips = []
  for (const id of ids.filter(Boolean)) {
    try {
      const { stdout } = await run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { env, timeout: 5000 })
      if (stdout.includes('_NET_WM_WINDOW_TYPE_TOOLTIP')) tooltips.push(id)
    } catch {
      // the window went meanwhile
    }
  }
  return tooltips
}
