// @vitest-environment jsdom
// The page-side library against a stand-in for the frame's bridge that speaks the same DOM protocol.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { WebviewWindow, emit, getCurrentWindow, invoke, listen, once, path } from '../src/index.js'
import { fakeBridge } from './fake_bridge.js'

let bridge
afterEach(() => bridge && bridge.remove())

describe('invoke', () => {
  beforeEach(() => {
    bridge = fakeBridge(({ cmd, args }) => {
      if (cmd === 'show_main_window') return null
      if (cmd === 'read_text_file_absolute') return 'x'.repeat(70_000) + '\u2028"\\'
      if (cmd === 'is_tool_installed') return { installed: true, path: `/t/${args.toolId}`, source: 'installed' }
      return { error: `Command ${cmd} not found` }
    })
  })

  it('resolves with the answer and rejects with the error text, each call with its own answer', async () => {
    const [shown, status, unknown] = await Promise.allSettled([
      invoke('show_main_window'),
      invoke('is_tool_installed', { toolId: 'editor' }),
      invoke('nope'),
    ])
    expect(shown).toEqual({ status: 'fulfilled', value: null })
    expect(status.value).toEqual({ installed: true, path: '/t/editor', source: 'installed' })
    expect(unknown).toEqual({ status: 'rejected', reason: 'Command nope not found' })
    expect(bridge.calls.map((call) => call.args)).toEqual([{}, { toolId: 'editor' }, {}])
    expect(new Set(bridge.calls.map((call) => call.id)).size).toBe(3)
  })

  it('takes a long text answer from the event just before its reply, as it is', async () => {
    const [text, shown] = await Promise.all([invoke('read_text_file_absolute', { path: '/big.md' }), invoke('show_main_window')])
    expect(text).toBe('x'.repeat(70_000) + '\u2028"\\')
    expect(shown).toBeNull()
  })

  it('sends long text arguments as they are, just before their call, and the rest inside it', async () => {
    const document_ = '# 文档 📝\n'.repeat(9_000)
    const seen = []
    const onText = (event) => seen.push(['text', event.detail])
    const onCall = (event) => seen.push(['call', JSON.parse(event.detail)])
    document.addEventListener('frame:call-text', onText)
    document.addEventListener('frame:call', onCall)
    try {
      await invoke('write_text_file_absolute', { path: '/a.md', content: document_, title: 'short', other: document_ + '!' })
    } catch {
      // the stand-in knows no such command
    } finally {
      document.removeEventListener('frame:call-text', onText)
      document.removeEventListener('frame:call', onCall)
    }
    expect(seen.map(([kind]) => kind)).toEqual(['text', 'text', 'call'])
    expect(seen[0][1]).toBe(document_)
    expect(seen[1][1]).toBe(document_ + '!')
    expect(seen[2][1].args).toEqual({ path: '/a.md', title: 'short' })
    expect(seen[2][1].texts).toEqual(['content', 'other'])
    expect(bridge.calls.at(-1).args).toEqual({ path: '/a.md', content: document_, title: 'short', other: document_ + '!' })
  })

  it('ignores replies it did not ask for and details that are not JSON texts', async () => {
    document.dispatchEvent(new CustomEvent('frame:reply', { detail: JSON.stringify({ id: 999999, ok: true, value: 1 }) }))
    document.dispatchEvent(new CustomEvent('frame:reply', { detail: { id: 1 } }))
    document.dispatchEvent(new CustomEvent('frame:reply', { detail: '{not json' }))
    await expect(invoke('show_main_window')).resolves.toBeNull()
  })
})

describe('calls the frame cannot take', () => {
  it('reject with a text: arguments JSON cannot hold, and the frame refusing what it cannot read', async () => {
    // The frame answers a call it cannot read (a lone surrogate) with an error under the call's id.
    bridge = fakeBridge(({ args }) =>
      /[\ud800-\udfff]/.test(args.toolId) ? { error: 'the call is not valid JSON: invalid string: surrogate' } : null,
    )
    await expect(invoke('launch_tool', { toolId: '\ud83d' })).rejects.toBe(
      'the call is not valid JSON: invalid string: surrogate',
    )
    expect(bridge.calls.at(-1).args.toolId).toBe('\ud83d')

    const cyclic = {}
    cyclic.self = cyclic
    const sent = bridge.calls.length
    for (const args of [cyclic, { size: 10n }]) {
      const outcome = await invoke('launch_tool', args).then(
        () => 'resolved',
        (reason) => reason,
      )
      expect(typeof outcome).toBe('string')
      expect(outcome).toMatch(/^the arguments of launch_tool cannot be sent: /)
    }
    expect(bridge.calls.length).toBe(sent)
    await expect(invoke('show_main_window')).resolves.toBeNull()
  })
})

describe('events', () => {
  beforeEach(() => {
    bridge = fakeBridge(({ cmd, args }) => (cmd === 'plugin:event|listen' ? args.handlerId : null))
  })

  it('listen delivers to its handler until unlisten, which tells the frame', async () => {
    const received = []
    const unlisten = await listen('tool-download-progress', (message) => received.push(message))
    const { handlerId } = bridge.calls.find((call) => call.cmd === 'plugin:event|listen').args
    bridge.deliver('tool-download-progress', { toolId: 'editor', percent: 5 }, handlerId)
    bridge.deliver('tool-download-progress', { toolId: 'other' }, handlerId + 1000)
    unlisten()
    bridge.deliver('tool-download-progress', { toolId: 'editor', percent: 6 }, handlerId)
    expect(received).toEqual([
      { event: 'tool-download-progress', payload: { toolId: 'editor', percent: 5 }, windowLabel: undefined, id: handlerId },
    ])
    await new Promise((resolve) => setTimeout(resolve, 5))
    expect(bridge.calls.at(-1)).toMatchObject({ cmd: 'plugin:event|unlisten', args: { event: 'tool-download-progress', handlerId } })
  })

  it('once hears one delivery only; emit sends the payload to the frame', async () => {
    const received = []
    await once('ping', (message) => received.push(message.payload))
    const { handlerId } = bridge.calls.find((call) => call.cmd === 'plugin:event|listen').args
    bridge.deliver('ping', 1, handlerId)
    bridge.deliver('ping', 2, handlerId)
    expect(received).toEqual([1])
    await expect(emit('ping', { a: 1 })).resolves.toBeUndefined()
    expect(bridge.calls.at(-1)).toMatchObject({ cmd: 'plugin:event|emit', args: { event: 'ping', payload: { a: 1 } } })
  })
})

describe('WebviewWindow', () => {
  it('asks the frame to create the window and raises created, or error with the text', async () => {
    bridge = fakeBridge(({ args }) =>
      args.options.label === 'taken' ? { error: 'a window with label taken already exists' } : null,
    )
    const options = { title: '更新', url: '#/update', width: 600, height: 400, visible: false }
    const created = new WebviewWindow('larkspurToolUpdate', options)
    const failed = new WebviewWindow('taken', options)
    const outcomes = await Promise.all([
      new Promise((resolve) => created.once('frame://created', resolve)),
      new Promise((resolve) => failed.once('frame://error', resolve)),
    ])
    expect(outcomes).toEqual([
      { event: 'frame://created', payload: null, windowLabel: 'larkspurToolUpdate' },
      { event: 'frame://error', payload: 'a window with label taken already exists', windowLabel: 'taken' },
    ])
    expect(bridge.calls[0]).toMatchObject({
      cmd: 'plugin:webview|create_webview_window',
      args: { options: { ...options, label: 'larkspurToolUpdate' } },
    })
  })

  it('sends each window operation with its label; getByLabel asks nothing', async () => {
    bridge = fakeBridge(({ cmd }) => (cmd === 'plugin:window|is_minimized' ? true : null))
    const window = WebviewWindow.getByLabel('editor')
    expect(bridge.calls).toEqual([])
    await window.show()
    await window.setFocus()
    await expect(window.isMinimized()).resolves.toBe(true)
    await window.unminimize()
    await window.minimize()
    await window.toggleMaximize()
    await window.startDragging()
    await window.setAlwaysOnTop(1)
    await window.close()
    expect(bridge.calls.map(({ cmd, args }) => [cmd, args])).toEqual([
      ['plugin:window|show', { label: 'editor' }],
      ['plugin:window|set_focus', { label: 'editor' }],
      ['plugin:window|is_minimized', { label: 'editor' }],
      ['plugin:window|unminimize', { label: 'editor' }],
      ['plugin:window|minimize', { label: 'editor' }],
      ['plugin:window|toggle_maximize', { label: 'editor' }],
      ['plugin:window|start_dragging', { label: 'editor' }],
      ['plugin:window|set_always_on_top', { label: 'editor', value: true }],
      ['plugin:window|close', { label: 'editor' }],
    ])
  })

  it('getCurrentWindow knows its label from the bridge and scopes its listeners to it', async () => {
    bridge = fakeBridge(({ cmd, args }) => (cmd === 'plugin:event|listen' ? args.handlerId : '/data/app'), 'update')
    const current = getCurrentWindow()
    expect(current.label).toBe('update')
    await current.listen('frame://blur', () => {})
    expect(bridge.calls[0]).toMatchObject({ cmd: 'plugin:event|listen', args: { event: 'frame://blur', windowLabel: 'update' } })
    await expect(path.resolveDirectory('AppData')).resolves.toBe('/data/app')
    expect(bridge.calls[1]).toMatchObject({ cmd: 'plugin:path|resolve_directory', args: { directory: 'AppData' } })
  })
})
