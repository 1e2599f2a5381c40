import { createApp, ref } from 'vue'
import { invoke } from '@larkspur/frame'
import { createDragWindow } from './dragWindow.js'
import { installGuards } from './guards.js'
import { quietly } from './quietly.js'
import { usePin, windowButtons } from './windowButtons.js'

/**
 * Creates a front end's root component with its router and mounts it; every window of a program runs this.
 * @param {object} App the root component
 * @param {object} options
 * @param {object} options.router the program's router
 * @param {string} [options.selector]
 * @param {() => void} [options.beforeMount] run first (entrance animations)
 */
export function mountAppShell(App, { router, selector = '#app', beforeMount = () => {} }) {
  beforeMount()
  const app = createApp(App)
  app.use(router)
  app.mount(selector)
  return { app, router }
}

/**
 * A window shell's title strip and start: pin, window buttons, drag and guards, one set per window. The buttons
 * act only once the shell is mounted.
 * @param {object} [options]
 * @param {object} [options.router] when given, the mount waits for the router's first page first
 * @param {boolean} [options.closeEndsProgram] close invokes `exit_app` (a main window) or closes this window
 * @param {object} [options.guards] what `installGuards` installs on mount
 * @param {string[]} [options.dragExclude] classes inside which a mouse-down starts no drag
 * @param {() => void} [options.afterReady] run once the page is ready, before the window is shown
 */
export function useWindowShell({
  router = null,
  closeEndsProgram = true,
  guards = { reloadKeys: true },
  dragExclude = ['winBtnbox'],
  afterReady = () => {},
} = {}) {
  const buttonsBound = ref(false)
  const { pinned, togglePin } = usePin({ pinned: ref(false) })
  const buttons = windowButtons({ closeEndsProgram })
  const dragWindow = createDragWindow(dragExclude)

  /** On mount: (the router's first page,) make the window visible without waiting, then buttons and guards. */
  async function onShellMounted() {
    if (router) await router.isReady()
    afterReady()
    quietly(() => invoke('show_main_window', {}))
    buttonsBound.value = true
    installGuards(guards)
  }

  return {
    pinned,
    togglePin,
    dragWindow,
    onShellMounted,
    minimize: () => buttonsBound.value && buttons.minimize(),
    toggleMaximize: () => buttonsBound.value && buttons.toggleMaximize(),
    close: () => buttonsBound.value && buttons.close(),
  }
}
