// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest'

const frame = vi.hoisted(() => ({ invoke: vi.fn(() => Promise.resolve(null)), window: null }))
vi.mock('@larkspur/frame', () => ({
  invoke: frame.invoke,
  getCurrentWindow: () => frame.window,
}))

const { createDragWindow } = await import('../src/dragWindow.js')
const { usePin, windowButtons } = await import('../src/windowButtons.js')
const { reloadKeyGuard, contextMenuGuard, markedContextMenuGuard, installGuards } = await import('../src/guards.js')

function fakeWindow() {
  const calls = []
  const request = (name) => (...args) => {
    calls.push([name, ...args])
    return Promise.reject('refused') // failures are ignored everywhere
  }
  return {
    calls,
    startDragging: request('startDragging'),
    setAlwaysOnTop: request('setAlwaysOnTop'),
    minimize: request('minimize'),
    toggleMaximize: request('toggleMaximize'),
    close: request('close'),
  }
}

beforeEach(() => {
  frame.window = fakeWindow()
  frame.invoke.mockClear()
  document.body.innerHTML = `
    <div class="winBar" id="bar">
      <span id="plain">title</span>
      <div class="winBtnbox"><button id="minimize"><svg><path id="glyph"/></svg></button></div>
    </div>
    <aside class="sidebar" id="sidebar">
      <img id="logo" alt="">
      <nav role="menu" id="menu"><div role="menuitem" id="entry"><span id="entryText">Tools</span></div></nav>
      <div role="button" id="row">关于</div>
      <a href="#x" id="link">link</a>
      <input id="field"><textarea id="area"></textarea><select id="choice"><option id="option">a</option></select>
      <label id="label">name</label>
      <div contenteditable="true" id="editable"><b id="bold">text</b></div>
      <div contenteditable="false" id="readOnly">text</div>
    </aside>`
})

describe('dragWindow', () => {
  it.each([
    ['the main button on the strip', 'bar', 0, true],
    ['the main button on a text of the strip', 'plain', 0, true],
    ['the right button', 'bar', 2, false],
    ['the middle button', 'bar', 1, false],
    ['a button of the group', 'minimize', 0, false],
    ['the icon inside a button', 'glyph', 0, false],
    ['an empty part of the sidebar', 'sidebar', 0, true],
    ['the logo', 'logo', 0, true],
    ['the menu between its entries', 'menu', 0, true],
    ['the right button on the sidebar', 'sidebar', 2, false],
    ['a menu item', 'entry', 0, false],
    ['the text of a menu item', 'entryText', 0, false],
    ['an element acting as a button', 'row', 0, false],
    ['a link', 'link', 0, false],
    ['an input', 'field', 0, false],
    ['a text area', 'area', 0, false],
    ['a select and its option', 'option', 0, false],
    ['a label', 'label', 0, false],
    ['inside editable text', 'bold', 0, false],
    ['text that is not editable', 'readOnly', 0, true],
  ])('with %s drags: %s', (_, id, button, drags) => {
    const dragWindow = createDragWindow(['winBtnbox'])
    dragWindow({ button, target: document.getElementById(id) })
    expect(frame.window.calls).toEqual(drags ? [['startDragging']] : [])
  })
})

describe('pin and window buttons', () => {
  it('toggles the pin flag and the always-on-top state', () => {
    const { pinned, togglePin } = usePin()
    expect(pinned.value).toBe(false)
    togglePin()
    togglePin()
    togglePin()
    expect(pinned.value).toBe(true)
    expect(frame.window.calls).toEqual([
      ['setAlwaysOnTop', true],
      ['setAlwaysOnTop', false],
      ['setAlwaysOnTop', true],
    ])
  })

  it('closes the program from a main window and only the window from a secondary one', () => {
    windowButtons({ closeEndsProgram: true }).close()
    expect(frame.invoke).toHaveBeenCalledWith('exit_app', {})
    expect(frame.window.calls).toEqual([])

    frame.invoke.mockClear()
    const secondary = windowButtons()
    secondary.minimize()
    secondary.toggleMaximize()
    secondary.close()
    expect(frame.invoke).not.toHaveBeenCalled()
    expect(frame.window.calls).toEqual([['minimize'], ['toggleMaximize'], ['close']])
  })
})

describe('reloadKeyGuard', () => {
  it.each([
    [{ key: 'F5' }, true],
    [{ key: 'F5', shiftKey: true, ctrlKey: true }, true],
    [{ key: 'r', ctrlKey: true }, true],
    [{ key: 'r', metaKey: true }, true],
    [{ key: 'R', ctrlKey: true, shiftKey: true }, false],
    [{ key: 'R', ctrlKey: true }, false],
    [{ key: 'r' }, false],
    [{ key: 'F4', altKey: true }, false],
  ])('%o cancelled: %s', (init, cancelled) => {
    const event = new KeyboardEvent('keydown', { ...init, cancelable: true })
    reloadKeyGuard(event)
    expect(event.defaultPrevented).toBe(cancelled)
  })
})

describe('contextMenuGuard', () => {
  function rightClick(target, guard) {
    const event = new MouseEvent('contextmenu', { cancelable: true, bubbles: true })
    Object.defineProperty(event, 'target', { value: target })
    return [guard(event), event.defaultPrevented]
  }

  it('cancels the menu everywhere in its plain form', () => {
    expect(rightClick(document.getElementById('plain'), contextMenuGuard)).toEqual([false, true])
  })

  it('lets the menu open only inside marked markup in the shell form', () => {
    document.getElementById('bar').setAttribute('data-allow-context-menu', '')
    expect(rightClick(document.getElementById('glyph'), markedContextMenuGuard)).toEqual([true, false])
    document.getElementById('bar').removeAttribute('data-allow-context-menu')
    expect(rightClick(document.getElementById('glyph'), markedContextMenuGuard)).toEqual([false, true])
  })

  it('installs on the document and the window and can be removed', () => {
    const remove = installGuards({ reloadKeys: true, contextMenu: contextMenuGuard })
    const key = new KeyboardEvent('keydown', { key: 'F5', cancelable: true, bubbles: true })
    document.getElementById('plain').dispatchEvent(key)
    const menu = new MouseEvent('contextmenu', { cancelable: true, bubbles: true })
    document.getElementById('plain').dispatchEvent(menu)
    expect([key.defaultPrevented, menu.defaultPrevented]).toEqual([true, true])
    remove()
    const later = new KeyboardEvent('keydown', { key: 'F5', cancelable: true, bubbles: true })
    document.body.dispatchEvent(later)
    expect(later.defaultPrevented).toBe(false)
  })
})
