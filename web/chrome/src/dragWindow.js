import { getCurrentWindow } from '@larkspur/frame'
import { quietly } from './quietly.js'

const MAIN_BUTTON = 0

// Elements that take a press themselves: a press on one of them, or inside one, never moves the window.
const TAKES_ITS_OWN_PRESS = [
  'button',
  'input',
  'textarea',
  'select',
  'option',
  'a[href]',
  'label',
  'summary',
  '[contenteditable]:not([contenteditable="false"])',
  ...['button', 'link', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'option', 'tab', 'checkbox', 'radio',
    'switch', 'textbox', 'searchbox', 'combobox', 'slider', 'spinbutton'].map((role) => `[role="${role}"]`),
].join(', ')

/** Whether the element or one of its ancestors carries one of the classes. */
export function isInsideClass(target, classNames) {
  for (let node = target; node; node = node.parentNode) {
    if (node.classList && classNames.some((name) => node.classList.contains(name))) return true
  }
  return false
}

/** Whether the element is, or lies inside, a button, field, link or menu item. */
export function isInsideControl(target) {
  for (let node = target; node; node = node.parentNode) {
    if (typeof node.matches === 'function' && node.matches(TAKES_ITS_OWN_PRESS)) return true
  }
  return false
}

/**
 * Whether a mouse-down in a drag region (a title strip, the launcher's sidebar) moves the window: only with the
 * main (left) button, and neither on a button, field, link or menu item nor inside the region's excluded parts
 * (a strip's button group).
 * @param {MouseEvent} event
 * @param {string[]} excludedClasses
 */
export function startsWindowDrag(event, excludedClasses) {
  if (!event || event.button !== MAIN_BUTTON) return false
  return !isInsideClass(event.target, excludedClasses) && !isInsideControl(event.target)
}

/**
 * Makes the mouse-down handler of a drag region: the system moves the window with the pointer until the button
 * is released. A press with another button, on a control or on the excluded parts does nothing. Every drag
 * region of the programs binds such a handler: the webview does not act on the style `app-region: drag`.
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
