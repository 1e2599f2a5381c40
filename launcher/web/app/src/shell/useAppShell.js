import { ref, watch } from 'vue'
import { invoke } from '@larkspur/frame'
import {
  createDragWindow,
  installGuards,
  markedContextMenuGuard,
  openWindow,
  quietly,
  usePin,
  windowButtons,
} from '@larkspur/chrome'

/** The update window: created hidden; its own page makes it visible with `show_main_window`. */
export const UPDATE_WINDOW_OPTIONS = Object.freeze({
  label: 'larkspurToolUpdate',
  title: 'LarkspurTool Update',
  url: '#/update',
  width: 900,
  height: 650,
  minWidth: 500,
  minHeight: 500,
  center: true,
  decorations: false,
  shadow: false,
  transparent: true,
  dragDropEnabled: true,
  visible: false,
  maximizable: true,
  resizable: true,
})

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
  const buttonsBound = ref(false)
  const { pinned, togglePin } = usePin({ pinned: ref(false) })
  const buttons = windowButtons({ closeEndsProgram: true })
  const dragWindow = createDragWindow(['winBtnbox'])

  function followRoute() {
    sidebarShown.value = route.meta?.nested === true
    activePath.value = route.path
  }

  watch(() => route.path, followRoute)

  /** When the shell is mounted: wait for the first page, make the window visible, then the buttons and guards. */
  async function onShellMounted() {
    await router.isReady()
    followRoute()
    quietly(() => invoke('show_main_window', {}))
    buttonsBound.value = true
    installGuards({ reloadKeys: true, contextMenu: markedContextMenuGuard })
  }

  function selectMenu(path) {
    activePath.value = path
    router.push(path).catch(() => {})
  }

  return {
    sidebarShown,
    activePath,
    aboutShown,
    pinned,
    togglePin,
    dragWindow,
    onShellMounted,
    selectMenu,
    openUpdateWindow,
    openAbout: () => (aboutShown.value = true),
    minimize: () => buttonsBound.value && buttons.minimize(),
    close: () => buttonsBound.value && buttons.close(),
  }
}
