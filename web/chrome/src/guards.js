/**
 * Keeps the reload keys from reloading the page: F5 with any modifier, Ctrl+r and Meta+r. The key is compared as
 * the browser reports it, so "R" (Shift or Caps Lock) still reloads.
 * @param {KeyboardEvent} event
 */
export function reloadKeyGuard(event) {
  const key = event.key
  if (key === 'F5' || (event.ctrlKey && key === 'r') || (event.metaKey && key === 'r')) event.preventDefault()
}

/**
 * Keeps the webview's own context menu from opening anywhere in the page.
 * @param {MouseEvent} event
 * @returns {boolean} false: the menu is cancelled
 */
export function contextMenuGuard(event) {
  event?.preventDefault?.()
  return false
}

export const ALLOW_CONTEXT_MENU_ATTRIBUTE = 'data-allow-context-menu'

/**
 * The launcher shell's form of the context-menu guard: lets the webview's menu open only on an element that
 * carries `data-allow-context-menu`, or inside one.
 * @param {MouseEvent} event
 * @returns {boolean} true lets the menu open, false cancels it
 */
export function markedContextMenuGuard(event) {
  for (let node = event?.target; node; node = node.parentNode) {
    if (node.hasAttribute?.(ALLOW_CONTEXT_MENU_ATTRIBUTE)) return true
  }
  return contextMenuGuard(event)
}

/**
 * Installs the guards for the life of the document.
 * @param {object} guards
 * @param {boolean} [guards.reloadKeys] install `reloadKeyGuard` on the document
 * @param {(event: MouseEvent) => boolean} [guards.contextMenu] the context-menu guard for the window
 * @param {Window} [target]
 * @returns {() => void} removes what was installed
 */
export function installGuards({ reloadKeys = false, contextMenu = null } = {}, target = globalThis.window) {
  const document = target.document
  if (reloadKeys) document.addEventListener('keydown', reloadKeyGuard)
  if (contextMenu) target.addEventListener('contextmenu', contextMenu)
  return () => {
    if (reloadKeys) document.removeEventListener('keydown', reloadKeyGuard)
    if (contextMenu) target.removeEventListener('contextmenu', contextMenu)
  }
}
