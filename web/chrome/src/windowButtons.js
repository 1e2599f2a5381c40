import { getCurrentWindow, invoke } from '@larkspur/frame'
import { quietly } from './quietly.js'

/**
 * The title strip's buttons. Nothing waits for the requests and no failure is shown.
 * @param {object} [options]
 * @param {boolean} [options.closeEndsProgram] true for a main window: close invokes `exit_app` and the whole
 *   program ends; false for a secondary window: close closes this window only
 * @param {() => object} [options.currentWindow] the window handle (the page's own window by default)
 */
export function windowButtons({ closeEndsProgram = false, currentWindow = getCurrentWindow } = {}) {
  return {
    minimize: () => quietly(() => currentWindow().minimize()),
    toggleMaximize: () => quietly(() => currentWindow().toggleMaximize()),
    close: closeEndsProgram
      ? () => quietly(() => invoke('exit_app', {}))
      : () => quietly(() => currentWindow().close()),
  }
}

/**
 * The pin button: a flag of the page instance, false at every page load, never read back from the window.
 * While it is true the window stays above other windows and the button carries the class `action`.
 * @param {object} [options]
 * @param {{ value: boolean }} [options.pinned] where the flag lives; a page passes `ref(false)` so the button's
 *   class follows it
 * @param {() => object} [options.currentWindow]
 */
export function usePin({ pinned = { value: false }, currentWindow = getCurrentWindow } = {}) {
  pinned.value = false
  function togglePin() {
    pinned.value = !pinned.value
    const flag = pinned.value
    quietly(() => currentWindow().setAlwaysOnTop(flag))
  }
  return { pinned, togglePin }
}
