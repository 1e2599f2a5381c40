// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'

const frame = vi.hoisted(() => ({ calls: [], windows: [] }))
vi.mock('@larkspur/frame', () => {
  const handle = (label) => {
    const request = (name) => (...args) => {
      frame.calls.push([label, name, ...args])
      return Promise.resolve()
    }
    return {
      label,
      minimize: request('minimize'),
      close: request('close'),
      setAlwaysOnTop: request('setAlwaysOnTop'),
      startDragging: request('startDragging'),
      once: () => Promise.resolve(() => {}),
    }
  }
  return {
    invoke: (command, args) => {
      frame.calls.push(['invoke', command, args])
      return Promise.resolve(null)
    },
    getCurrentWindow: () => handle('mainWin'),
    WebviewWindow: class {
      constructor(label, options) {
        Object.assign(this, handle(label))
        frame.windows.push([label, options])
      }
    },
  }
})

const { useAppShell, UPDATE_WINDOW_OPTIONS } = await import('../src/shell/useAppShell.js')
const { appRoutes } = await import('../src/router.js')

function fakeRouter() {
  let ready
  const route = reactive({ path: '/', meta: {} })
  const router = {
    isReady: () => new Promise((resolve) => (ready = resolve)),
    push: vi.fn(async (path) => Object.assign(route, { path, meta: path === '/update' ? { nested: false } : { nested: true } })),
  }
  return { router, route, finishFirstNavigation: (path, meta) => (Object.assign(route, { path, meta }), ready()) }
}

beforeEach(() => {
  frame.calls = []
  frame.windows = []
})

describe('routes', () => {
  it('redirects "/" to the Tools page and shows the sidebar on the three nested pages only', () => {
    expect(appRoutes[0]).toEqual({ path: '/', redirect: '/tools' })
    expect(appRoutes.slice(1).map((r) => [r.path, r.name, r.meta.nested])).toEqual([
      ['/tools', 'tools', true],
      ['/tools-web', 'toolsWeb', true],
      ['/chatroom', 'chatroom', true],
      ['/update', 'update', false],
    ])
    for (const route of appRoutes.slice(1)) expect(typeof route.component).toBe('function')
  })
})

describe('App shell', () => {
  it('shows the window only after the router is ready, then binds the buttons and the guards', async () => {
    const { router, route, finishFirstNavigation } = fakeRouter()
    const shell = useAppShell(router, route)
    const mounted = shell.onShellMounted()
    shell.minimize()
    expect(frame.calls).toEqual([])
    expect([shell.sidebarShown.value, shell.activePath.value]).toEqual([false, '/tools'])

    finishFirstNavigation('/tools', { nested: true })
    await mounted
    expect(frame.calls).toEqual([['invoke', 'show_main_window', {}]])
    expect([shell.sidebarShown.value, shell.activePath.value]).toEqual([true, '/tools'])

    shell.minimize()
    shell.close()
    expect(frame.calls.slice(1)).toEqual([['mainWin', 'minimize'], ['invoke', 'exit_app', {}]])
    const key = new KeyboardEvent('keydown', { key: 'F5', cancelable: true, bubbles: true })
    document.body.dispatchEvent(key)
    expect(key.defaultPrevented).toBe(true)
  })

  it('moves the highlight at once on a menu click and follows the route otherwise', async () => {
    const { router, route } = fakeRouter()
    const shell = useAppShell(router, route)
    shell.selectMenu('/chatroom')
    expect(shell.activePath.value).toBe('/chatroom')
    expect(router.push).toHaveBeenCalledWith('/chatroom')
    await nextTick()
    Object.assign(route, { path: '/update', meta: { nested: false } })
    await nextTick()
    expect([shell.sidebarShown.value, shell.activePath.value]).toEqual([false, '/update'])
  })

  it('opens the update window hidden with all its options, and pins the window', () => {
    const { router, route } = fakeRouter()
    const shell = useAppShell(router, route)
    shell.openUpdateWindow()
    expect(frame.windows).toEqual([['larkspurToolUpdate', { ...UPDATE_WINDOW_OPTIONS }]])
    expect(UPDATE_WINDOW_OPTIONS).toMatchObject({ url: '#/update', width: 900, height: 650, minWidth: 500, minHeight: 500, visible: false, decorations: false })
    shell.togglePin()
    expect(shell.pinned.value).toBe(true)
    expect(frame.calls).toEqual([['mainWin', 'setAlwaysOnTop', true]])
  })
})
