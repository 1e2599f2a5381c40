import { WebviewWindow } from '@larkspur/frame'
import { WINDOW_CREATED, WINDOW_ERROR } from '@larkspur/frame/protocol'
import { checkWindowOptions } from './windowOptions.js'
import { quietly } from './quietly.js'

/** A window created visible is shown and focused at once and once more after this delay. */
export const SHOW_REPEAT_DELAY_MS = 330

function showAndFocus(win) {
  quietly(() => win.show())
  quietly(() => win.setFocus())
}

function createHandle(options) {
  const checked = checkWindowOptions(options)
  return new WebviewWindow(checked.label, { ...checked })
}

/**
 * Opens a further window of the program (the launcher's and the editor's form).
 *
 * When a window with the label exists already, the frame refuses to create a second one; the handle then
 * reaches the open window, which is un-minimized if needed and focused and otherwise keeps its address and size.
 *
 * @param {import('./windowOptions.js').WindowOptions} options all fifteen fields
 * @returns {{ win: object, created: Promise<object> }} the handle, and a promise that resolves to it as soon as
 *   the frame has answered the creation either way (it never rejects)
 */
export function openWindow(options) {
  const win = createHandle(options)

  const created = new Promise((resolve) => {
    quietly(() => win.once(WINDOW_CREATED, () => resolve(win)))
    quietly(() => win.once(WINDOW_ERROR, () => resolve(win)))
  })

  quietly(() =>
    win.once(WINDOW_CREATED, () => {
      setTimeout(() => showAndFocus(win), SHOW_REPEAT_DELAY_MS)
      showAndFocus(win)
    }),
  )

  quietly(() =>
    win.once(WINDOW_ERROR, () => {
      quietly(() =>
        Promise.resolve(win.isMinimized()).then((minimized) => {
          if (minimized) quietly(() => win.unminimize())
        }),
      )
      quietly(() => win.setFocus())
    }),
  )

  return { win, created }
}

/**
 * Opens a further window of the program (the API tester's form): shows and focuses a new window once; for a
 * label that is taken it waits for "is minimized", then for the un-minimize, and only then focuses.
 *
 * @param {import('./windowOptions.js').WindowOptions} options all fifteen fields
 * @returns {object} the window's handle
 */
export function openWindowHandle(options) {
  const win = createHandle(options)

  quietly(() => win.once(WINDOW_CREATED, () => showAndFocus(win)))

  quietly(() =>
    win.once(WINDOW_ERROR, async () => {
      try {
        if (await win.isMinimized()) await win.unminimize()
      } catch {
        // the window may be gone; the focus request below fails quietly as well
      }
      quietly(() => win.setFocus())
    }),
  )

  return win
}
