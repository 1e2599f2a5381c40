import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// A stand-in for the frame's window handle: it records the requests and lets a test raise the creation answer.
const frame = vi.hoisted(() => {
  class FakeWindow {
    static made = []
    constructor(label, options) {
      this.label = label
      this.options = options
      this.requests = []
      this.listeners = {}
      this.minimized = false
      this.refuseShow = true
      FakeWindow.made.push(this)
    }
    once(event, handler) {
      ;(this.listeners[event] ??= []).push(handler)
      return Promise.resolve(() => {})
    }
    raise(event, payload) {
      const handlers = this.listeners[event] ?? []
      this.listeners[event] = []
      for (const handler of handlers) handler({ event, payload, windowLabel: this.label })
    }
    record(name, answer) {
      this.requests.push(name)
      return answer
    }
    show() {
      return this.record('show', this.refuseShow ? Promise.reject('window.show not allowed') : Promise.resolve())
    }
    setFocus() {
      return this.record('setFocus', Promise.resolve())
    }
    isMinimized() {
      return this.record('isMinimized', Promise.resolve(this.minimized))
    }
    unminimize() {
      return this.record('unminimize', Promise.resolve())
    }
  }
  return { FakeWindow }
})

vi.mock('@larkspur/frame', () => ({ WebviewWindow: frame.FakeWindow }))

const { openWindow, openWindowHandle, SHOW_REPEAT_DELAY_MS } = await import('../src/openWindow.js')
const { completeWindowOptions: options } = await import('./completeWindowOptions.js')


const settle = async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve()
}

beforeEach(() => {
  frame.FakeWindow.made = []
  vi.useFakeTimers()
})
afterEach(() => vi.useRealTimers())

describe('openWindow (launcher and editor form)', () => {
  it('asks the frame for the window with all options and the label', () => {
    const { win } = openWindow(options)
    expect(win.label).toBe('kitTestWindow')
    expect(win.options).toEqual(options)
  })

  it('refuses options without all fifteen fields before asking the frame', () => {
    const { visible, ...partial } = options
    expect(() => openWindow(partial)).toThrow(/visible is missing/)
    expect(frame.FakeWindow.made).toEqual([])
  })

  it('shows and focuses a created window at once and again after 330 ms, ignoring the refused show', async () => {
    const { win, created } = openWindow(options)
    expect(win.requests).toEqual([])
    win.raise('frame://created')
    await expect(created).resolves.toBe(win)
    expect(win.requests).toEqual(['show', 'setFocus'])
    vi.advanceTimersByTime(SHOW_REPEAT_DELAY_MS - 1)
    expect(win.requests).toHaveLength(2)
    vi.advanceTimersByTime(1)
    expect(win.requests).toEqual(['show', 'setFocus', 'show', 'setFocus'])
    await settle()
  })

  it.each([
    [true, ['isMinimized', 'setFocus', 'unminimize']],
    [false, ['isMinimized', 'setFocus']],
  ])('on a taken label (minimized %s) brings the open window forward without waiting to focus', async (minimized, requests) => {
    const { win, created } = openWindow(options)
    win.minimized = minimized
    win.raise('frame://error', 'a window with the label `kitTestWindow` already exists')
    expect(win.requests).toEqual(['isMinimized', 'setFocus'])
    await expect(created).resolves.toBe(win)
    await settle()
    expect(win.requests).toEqual(requests)
    vi.advanceTimersByTime(1000)
    expect(win.requests).not.toContain('show')
  })

  it('never rejects its promise and swallows failing requests', async () => {
    const { win, created } = openWindow(options)
    win.setFocus = () => {
      throw new Error('window closed')
    }
    win.isMinimized = () => Promise.reject('window not found')
    win.raise('frame://error', 'window not found')
    await expect(created).resolves.toBe(win)
    await settle()
  })
})

describe('openWindowHandle (API tester form)', () => {
  it('returns the handle and shows and focuses a created window once', async () => {
    const win = openWindowHandle(options)
    expect(win).toBe(frame.FakeWindow.made[0])
    win.raise('frame://created')
    vi.advanceTimersByTime(1000)
    expect(win.requests).toEqual(['show', 'setFocus'])
    await settle()
  })

  it('on a taken label waits for "is minimized" and the un-minimize before it focuses', async () => {
    const win = openWindowHandle(options)
    win.minimized = true
    let finishUnminimize
    win.unminimize = () => win.record('unminimize', new Promise((resolve) => (finishUnminimize = resolve)))
    win.raise('frame://error', 'label taken')
    await settle()
    expect(win.requests).toEqual(['isMinimized', 'unminimize'])
    finishUnminimize()
    await settle()
    expect(win.requests).toEqual(['isMinimized', 'unminimize', 'setFocus'])
  })
})
