// The window-chrome kit that the suite's front ends bundle: opening further windows, the drag regions' drag, the
// title strip's pin and window buttons (WindowButtons), the reload-key and context-menu guards, where notices
// appear, and the App shells' set-up.
export { WINDOW_OPTION_FIELDS, windowOptionProblems, checkWindowOptions } from './windowOptions.js'
export { openWindow, openWindowHandle, SHOW_REPEAT_DELAY_MS } from './openWindow.js'
export { createDragWindow, startsWindowDrag, isInsideClass } from './dragWindow.js'
export { NOTICE_CONTAINER_STYLE } from './noticePlace.js'
export { windowButtons, usePin } from './windowButtons.js'
export {
  reloadKeyGuard,
  contextMenuGuard,
  markedContextMenuGuard,
  installGuards,
  ALLOW_CONTEXT_MENU_ATTRIBUTE,
} from './guards.js'
export { quietly } from './quietly.js'
export { mountAppShell, useWindowShell } from './appShell.js'
export { default as WindowButtons } from './WindowButtons.vue'
