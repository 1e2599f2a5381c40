import { ref } from 'vue'
import { invoke } from '@larkspur/frame'
import { contextMenuGuard, createDragWindow, installGuards, quietly, usePin, windowButtons } from '@larkspur/chrome'

/**
 * The App shell of the API tester's window: the title strip's drag, pin and window buttons, and what happens
 * on mount. Closing the window ends the program.
 */
export function useApiTestShell() {
  const { pinned, togglePin } = usePin({ pinned: ref(false) })
  const buttons = windowButtons({ closeEndsProgram: true })
  const dragWindow = createDragWindow(['winBtnbox'])

  /** Makes the window visible without waiting for the router, and blocks the reload keys and the context menu. */
  function onShellMounted() {
    quietly(() => invoke('show_main_window', {}))
    return installGuards({ reloadKeys: true, contextMenu: contextMenuGuard })
  }

  return { pinned, togglePin, dragWindow, onShellMounted, ...buttons }
}
