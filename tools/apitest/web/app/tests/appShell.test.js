// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest'

const frame = vi.hoisted(() => ({ calls: [] }))
vi.mock('@larkspur/frame', () => {
  const request = (name) => (...args) => {
    frame.calls.push(['apitest', name, ...args])
    return Promise.resolve()
  }
  return {
    invoke: (command, args) => {
      frame.calls.push(['invoke', command, args])
      return Promise.reject('refused') // a refusal is ignored
    },
    getCurrentWindow: () => ({
      minimize: request('minimize'),
      toggleMaximize: request('toggleMaximize'),
      close: request('close'),
      setAlwaysOnTop: request('setAlwaysOnTop'),
      startDragging: request('startDragging'),
    }),
  }
})

const { useApiTestShell } = await import('../src/shell/useApiTestShell.js')
const { appRoutes, createAppRouter } = await import('../src/router.js')

beforeEach(() => (frame.calls = []))

describe('App shell', () => {
  it('shows the window on mount and blocks the reload keys and every context menu, text boxes included', () => {
    const shell = useApiTestShell()
    const remove = shell.onShellMounted()
    expect(frame.calls).toEqual([['invoke', 'show_main_window', {}]])
    const keys = ['F5', 'r'].map((key) => new KeyboardEvent('keydown', { key, ctrlKey: key === 'r', cancelable: true, bubbles: true }))
    const shiftReload = new KeyboardEvent('keydown', { key: 'R', ctrlKey: true, shiftKey: true, cancelable: true, bubbles: true })
    for (const event of [...keys, shiftReload]) document.body.dispatchEvent(event)
    expect([...keys, shiftReload].map((event) => event.defaultPrevented)).toEqual([true, true, false])
    const input = document.body.appendChild(document.createElement('input'))
    const menu = new MouseEvent('contextmenu', { cancelable: true, bubbles: true })
    input.dispatchEvent(menu)
    expect(menu.defaultPrevented).toBe(true)
    remove()
  })

  it('drives the window from the four title-strip buttons; close ends the program', () => {
    const shell = useApiTestShell()
    shell.togglePin()
    shell.minimize()
    shell.toggleMaximize()
    shell.close()
    expect(shell.pinned.value).toBe(true)
    expect(frame.calls).toEqual([
      ['apitest', 'setAlwaysOnTop', true],
      ['apitest', 'minimize'],
      ['apitest', 'toggleMaximize'],
      ['invoke', 'exit_app', {}],
    ])
  })

  it('drags the window from the strip but not from its button group', () => {
    const shell = useApiTestShell()
    const group = document.createElement('div')
    group.className = 'winBtnbox'
    const button = group.appendChild(document.createElement('div'))
    shell.dragWindow({ button: 0, target: button })
    shell.dragWindow({ button: 0, target: document.body })
    expect(frame.calls).toEqual([['apitest', 'startDragging']])
  })
})

describe('routes', () => {
  it('redirects "/" to the ApiTest page and has no catch-all route', async () => {
    expect(appRoutes.map((route) => [route.path, route.redirect ?? route.name])).toEqual([
      ['/', '/apitest'],
      ['/apitest', 'apitest'],
    ])
    const router = createAppRouter()
    vi.spyOn(console, 'warn').mockImplementation(() => {}) // the router warns about the unknown path
    await router.push('/nowhere')
    expect(router.currentRoute.value.matched).toEqual([])
  })
})
