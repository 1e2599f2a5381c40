import { ref, watch } from 'vue'
import { markedContextMenuGuard, openWindow, useWindowShell } from '@larkspur/chrome'
import { UPDATE_WINDOW_OPTIONS } from './updateWindowOptions.js'

export { UPDATE_WINDOW_OPTIONS }

export const SIDEBAR_MENU = Object.freeze([
  { path: '/tools', text: 'Tools', hoverText: '工具' },
  { path: '/tools-web', text: 'Tools Web', hoverText: '网页工具' },
  { path: '/chatroom', text: 'MyNas', hoverText: 'NAS' },
])

/** Opens the update window, or brings the open one forward. Nothing waits for it. */
export function openUpdateWindow() {
  openWindow(UPDATE_WINDOW_OPTIONS)
}

/**
 * The App shell's state and behaviour, one set per window.
 * @param {object} router the page router
 * @param {object} route the current route (reactive)
 */
export function useAppShell(router, route) {
  const sidebarShown = ref(false)
  const activePath = ref('/tools')
  const aboutShown = ref(false)

  function followRoute() {
    sidebarShown.value = route.meta?.nested === true
    activePath.value = route.path
  }

  watch(() => route.path, followRoute)

  // On mount: wait for the first page, make the window visible, then the buttons and guards.
  const shell = useWindowShell({
    router,
    closeEndsProgram: true,
    guards: { reloadKeys: true, contextMenu: markedContextMenuGuard },
    dragExclude: ['winBtnbox'],
    afterReady: followRoute,
  })

  function selectMenu(path) {
    activePath.value = path
    router.push(path).catch(() => {})
  }

  return {
    sidebarShown,
    activePath,
    aboutShown,
    pinned: shell.pinned,
    togglePin: shell.togglePin,
    dragWindow: shell.dragWindow,
    onShellMounted: shell.onShellMounted,
    selectMenu,
    openUpdateWindow,
    openAbout: () => (aboutShown.value = true),
    minimize: shell.minimize,
    close: shell.close,
  }
}
