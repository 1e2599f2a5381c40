// The test's X display as the user meets it: real key presses into a window, and which window has the focus.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import { focusWindowTitled } from './x11.mjs'

const run = promisify(execFile)

// Focuses the window with exactly this title and types the keys (xdotool names: "F5", "ctrl+r") through the X
// server, so they pass the window's own key handling as a user's keys do.
export async function typeIntoWindow(title, keys, env) {
  await focusWindowTitled(title, env)
  for (const key of keys) await run('xdotool', ['key', '--clearmodifiers', key], { env, timeout: 5000 })
}

// The title of the window the window manager holds active ("" when none is).
export async function focusedWindowTitle(env) {
  try {
    const { stdout } = await run('xdotool', ['getactivewindow', 'getwindowname'], { env, timeout: 5000 })
    return stdout.trim()
  } catch {
    return ''
  }
}

// A real click of the pointer through the X server at a point of the window with exactly this title (window
// coordinates; the web view fills the frameless window). button: 1 left, 2 middle, 3 right.
export async function clickInWindow(title, x, y, button, env) {
  await run(
    'xdotool',
    ['search', '--name', `^${title}$`, 'mousemove', '--window', '%1', String(x), String(y), 'click', String(button)],
    { env, timeout: 5000 },
  )
}
