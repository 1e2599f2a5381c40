import { getCurrentWindow } from '@larkspur/frame'
import { quietly } from './quietly.js'

const MAIN_BUTTON = 0

/** Whether the element or one of its ancestors carries one of the classes. */
export function isInsideClass(target, classNames) {
  for (let node = target; node; node = node.parentNode) {
    if (node.classList && classNames.some((name) => node.classList.contains(name))) return true
  }
  return false
}

/**
 * Whether a mouse-down on a title strip moves the window: only with the main (left) button and only outside
 * the strip's excluded parts (its button groups).
 * @param {MouseEvent} event
 * @param {string[]} excludedClasses
 */
export function startsWindowDrag(event, excludedClasses) {
  if (!event || event.button !== MAIN_BUTTON) return false
  return !isInsideClass(event.target, excludedClasses)
}

/**
 * Makes the mouse-down handler of a title strip: the system moves the window with the pointer until the button
 * is released. A press with another button, or on the excluded parts, does nothing.
 * @param {string[]} excludedClasses e.g. ["winBtnbox"]
 * @param {() => object} [currentWindow] the window handle to drag (the page's own window by default)
 * @returns {(event: MouseEvent) => void} dragWindow
 */
export function createDragWindow(excludedClasses, currentWindow = getCurrentWindow) {
  return function dragWindow(event) {
    if (!startsWindowDrag(event, excludedClasses)) return
    quietly(() => currentWindow().startDragging())
  }
}
