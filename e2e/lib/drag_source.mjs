// The drag source (e2e/fixtures/drag_source.cpp, $LARKSPUR_DRAG_SOURCE) offering files, and drags of them through
// the X server that go on at each step only once the toolkit has reported the step before.
import { execFile, spawn } from 'node:child_process'
import { promisify } from 'node:util'
import { waitFor } from './wait.mjs'
import { waitForWindowShown } from './x11.mjs'

const run = promisify(execFile)

// Starts the drag source with these files. Gives { dragTo(x, y), dragUntil(x, y, check, what), stop() }.
export function startDragSource(files, env, { binary = process.env.LARKSPUR_DRAG_SOURCE } = {}) {
  const child = spawn(binary, files, { env, stdio: ['ignore', 'pipe', 'ignore'] })
  const steps = []
  let partial = ''
  child.stdout.on('data', (chunk) => {
    const lines = (partial + chunk).split('\n')
    partial = lines.pop()
    steps.push(...lines)
  })
  const dragTo = (x, y) => drag(steps, x, y, env)
  return {
    dragTo,
    // Drags until the check holds: a drag through the X server can be lost on a loaded machine, one more try tells
    // that apart from a fault.
    async dragUntil(x, y, check, what, { timeoutMs = 15_000 } = {}) {
      for (let attempt = 1; ; attempt++) {
        try {
          await dragTo(x, y)
          return await waitFor(check, { timeoutMs, what })
        } catch (error) {
          if (attempt === 2) throw error
        }
      }
    },
    stop: () => child.kill('SIGKILL'),
  }
}

// Presses in the drag source (top-left corner), moves to the given screen point and releases there once a window
// under the pointer takes the drop: the toolkit drops nothing on a release before a target has answered. The X
// server keeps the order of the pointer's events, so no pause is needed between them.
async function drag(steps, x, y, env) {
  const xdotool = (...args) => run('xdotool', args, { env, timeout: 5000 })
  const from = steps.length
  const reached = async (step, what) => {
    try {
      await waitFor(() => steps.indexOf(step, from) >= 0, { intervalMs: 20, what })
    } catch (error) {
      error.message += ` (the drag source reported: ${steps.slice(from).join(', ') || 'nothing'})`
      throw error
    }
  }
  await waitForWindowShown('drag source', env)
  await xdotool('mousemove', '60', '60')
  await xdotool('mousedown', '1')
  try {
    await reached('pressed', 'the drag source to take the press')
    for (let step = 1; step <= 20; step++) {
      const along = (start, end) => String(Math.round(start + ((end - start) * step) / 20))
      await xdotool('mousemove', along(60, x), along(60, y))
    }
    await reached('drag-begin', 'the drag to begin')
    await reached('target-accepts', 'the window under the pointer to take the drop')
  } finally {
    await xdotool('mouseup', '1')
  }
  await reached('drag-end', 'the drag to end')
}
