// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest'

// The bridge stand-in: commands answer from a table (a function of the arguments, possibly a pending promise),
// events reach the handlers registered with listen().
const frame = vi.hoisted(() => {
  const state = {
    answers: {},
    calls: [],
    handlers: {},
    unlistened: [],
    windowHandlers: {},
    listenGate: null,
  }
  const register = (table, event, handler) => {
    ;(table[event] ??= []).push(handler)
    const unlisten = () => {
      state.unlistened.push(event)
      table[event] = table[event].filter((h) => h !== handler)
    }
    return state.listenGate ? state.listenGate.then(() => unlisten) : Promise.resolve(unlisten)
  }
  return {
    state,
    invoke: async (command, args) => {
      state.calls.push([command, args])
      const answer = state.answers[command]
      if (!answer) throw `Command ${command} not found`
      return answer(args)
    },
    listen: (event, handler) => register(state.handlers, event, handler),
    getCurrentWindow: () => ({ listen: (event, handler) => register(state.windowHandlers, event, handler) }),
  }
})
vi.mock('@larkspur/frame', () => ({
  invoke: frame.invoke,
  listen: frame.listen,
  getCurrentWindow: frame.getCurrentWindow,
  WebviewWindow: class {},
}))

const { toolStates, useToolsPage } = await import('../src/tools/useToolsPage.js')
const { toolCatalogue } = await import('../src/tools/toolCatalogue.js')

const [editor, apitest, jsonformat] = toolCatalogue.programClass
const wordpdf = toolCatalogue.documentClass[0]
const settle = async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve()
}
const deferred = () => {
  let resolve, reject
  const promise = new Promise((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}
const emitProgress = (payload) => (frame.state.handlers['tool-download-progress'] ?? []).forEach((h) => h({ event: 'tool-download-progress', payload }))
const callsOf = (command) => frame.state.calls.filter(([name]) => name === command)

let notification, dialog
function makePage(states = toolStates()) {
  return useToolsPage({ notification, dialog, states })
}

beforeEach(() => {
  Object.assign(frame.state, { answers: {}, calls: [], handlers: {}, unlistened: [], windowHandlers: {}, listenGate: null })
  notification = { create: vi.fn() }
  dialog = { warning: vi.fn((options) => ({ ...options })) } // like the dialog service: a live copy of the options
  localStorage.clear()
})

describe('start and leave', () => {
  it('asks all eleven statuses at once and fills each badge as its answer arrives', async () => {
    const answers = {}
    frame.state.answers.is_tool_installed = ({ toolId }) => (answers[toolId] = deferred()).promise
    const page = makePage()
    page.start()
    await settle()
    expect(callsOf('is_tool_installed').map(([, args]) => args.toolId)).toEqual(toolCatalogue.programClass.map((e) => e.toolId))
    expect(page.statusBadgeText(editor)).toBe('点击下载')
    answers.editor.resolve({ installed: true, source: 'bundled', path: '/l/larkspur_editor' })
    answers.jsonformat.resolve({ installed: true, source: 'installed', path: '/l/tools/jsonformat/larkspur_jsonformat' })
    answers.apitest.reject('无法解析工具目录')
    await settle()
    expect([editor, apitest, jsonformat].map(page.statusBadgeText)).toEqual(['已内置', '点击下载', '已下载'])
    expect(notification.create).not.toHaveBeenCalled()
  })

  it('listens to the window blur, the frame blur and the progress, and removes all three on leaving', async () => {
    frame.state.answers.is_tool_installed = () => ({ installed: false, source: 'missing' })
    const page = makePage()
    await page.start()
    page.openToolMenu(new MouseEvent('contextmenu', { clientX: 5, clientY: 6 }), editor)
    window.dispatchEvent(new Event('blur'))
    expect(page.menu.shown).toBe(false)
    page.openToolMenu(new MouseEvent('contextmenu'), editor)
    frame.state.windowHandlers['frame://blur'][0]({ event: 'frame://blur', payload: null })
    expect(page.menu.shown).toBe(false)

    page.stop()
    expect(frame.state.unlistened).toEqual(['frame://blur', 'tool-download-progress'])
    page.menu.shown = true
    window.dispatchEvent(new Event('blur'))
    expect(page.menu.shown).toBe(true)
  })

  it('ends a subscription that stands only after the page was left', async () => {
    const gate = deferred()
    frame.state.listenGate = gate.promise
    frame.state.answers.is_tool_installed = () => null
    const page = makePage()
    const started = page.start()
    page.stop()
    gate.resolve()
    await started
    expect(frame.state.unlistened).toEqual(['frame://blur', 'tool-download-progress'])
    expect(frame.state.handlers['tool-download-progress']).toEqual([])
  })

  it('keeps the last progress record of any id, ignoring empty ids and events after leaving', async () => {
    frame.state.answers.is_tool_installed = () => null
    const page = makePage()
    await page.start()
    emitProgress({ toolId: 'timecalc', downloaded: 10, total: 100, percent: 10 })
    emitProgress({ toolId: '', downloaded: 1, total: null, percent: null })
    emitProgress(null)
    expect(Object.keys(page.progressById)).toEqual(['timecalc'])
    const handler = frame.state.handlers['tool-download-progress'][0]
    page.stop()
    handler({ payload: { toolId: 'timecalc', downloaded: 99, total: 100, percent: 99 } })
    expect(page.progressById.timecalc.percent).toBe(10)
  })
})

describe('click on a card', () => {
  it('starts an installed program, then asks its status again; no notice', async () => {
    frame.state.answers.is_tool_installed = () => ({ installed: true, source: 'bundled', path: '/x' })
    frame.state.answers.launch_tool = () => null
    const page = makePage()
    await page.onToolClick(editor)
    expect(frame.state.calls.map(([c]) => c)).toEqual(['is_tool_installed', 'launch_tool', 'is_tool_installed'])
    expect(page.launchingId.value).toBeNull()
    expect(notification.create).not.toHaveBeenCalled()
  })

  it('ignores a second click on the same card while it is handled, and a disabled card', async () => {
    const status = deferred()
    frame.state.answers.is_tool_installed = () => status.promise
    frame.state.answers.launch_tool = () => null
    const page = makePage()
    const first = page.onToolClick(editor)
    await page.onToolClick(editor)
    await page.onToolClick(wordpdf)
    expect(callsOf('is_tool_installed')).toHaveLength(1)
    page.onToolClick(apitest)
    expect(callsOf('is_tool_installed')).toHaveLength(2)
    status.resolve({ installed: true, source: 'bundled' })
    await first
    expect(callsOf('launch_tool')).toHaveLength(2)
  })

  it.each([
    ['the status query', { is_tool_installed: () => { throw '未知工具' } }, '未知工具'],
    ['the launch', { is_tool_installed: () => ({ installed: true, source: 'installed' }), launch_tool: () => { throw '工具未安装' } }, '工具未安装'],
  ])('shows "工具启动失败" when %s is rejected', async (_, answers, text) => {
    Object.assign(frame.state.answers, answers)
    const page = makePage()
    await page.onToolClick(jsonformat)
    expect(notification.create).toHaveBeenCalledWith({ type: 'error', title: '工具启动失败', content: text, duration: 3000, keepAliveOnHover: true })
    expect(page.launchingId.value).toBeNull()
    expect(page.statusById.jsonformat).toBeUndefined()
  })
})

describe('download', () => {
  function missingUntilDownloaded() {
    let installed = false
    frame.state.answers.is_tool_installed = ({ toolId }) =>
      installed ? { installed: true, source: 'installed', path: `/t/${toolId}` } : { installed: false, source: 'missing', path: `/t/${toolId}` }
    return () => (installed = true)
  }

  // Clicks a missing program on a started page; its download runs until the test answers it.
  async function clickMissingProgram() {
    const markInstalled = missingUntilDownloaded()
    const download = deferred()
    frame.state.answers.download_tool = () => download.promise
    frame.state.answers.launch_tool = () => null
    const page = makePage()
    await page.start()
    const click = page.onToolClick(jsonformat)
    await settle()
    return { page, click, download, markInstalled }
  }

  it('downloads a missing program with a live progress row, then tells, starts it and shows "已下载"', async () => {
    const { page, click, download, markInstalled } = await clickMissingProgram()

    expect(callsOf('download_tool')).toEqual([['download_tool', { toolId: 'jsonformat', downloadUrl: expect.stringMatching(/\/LarkspurTool\/download-tools\/larkspur_jsonformat\.exe$/) }]])
    expect(page.isDownloadShown(jsonformat)).toBe(true)
    expect(page.progressText(jsonformat)).toBe('连接中')
    expect(page.progressPercent(jsonformat)).toBeNull()
    expect(page.statusById.jsonformat).toEqual({ installed: false, source: 'downloading' })
    page.onToolClick(jsonformat) // ignored while downloading
    emitProgress({ toolId: 'jsonformat', downloaded: 1536, total: null, percent: null })
    expect(page.progressText(jsonformat)).toBe('2KB')
    emitProgress({ toolId: 'jsonformat', downloaded: 4200, total: 10000, percent: 42 })
    expect([page.progressPercent(jsonformat), page.progressText(jsonformat)]).toEqual([42, '42%'])

    markInstalled()
    download.resolve({ path: '/t/jsonformat/larkspur_jsonformat', bytes: 10000 })
    await click
    expect(callsOf('download_tool')).toHaveLength(1)
    expect(notification.create).toHaveBeenCalledWith({
      type: 'success', title: '工具下载完成', content: 'JSON编辑器 已保存到安装目录 tools 文件夹', duration: 3000, keepAliveOnHover: true,
    })
    expect(frame.state.calls.slice(-3).map(([c]) => c)).toEqual(['is_tool_installed', 'is_tool_installed', 'launch_tool'])
    expect(page.isDownloadShown(jsonformat)).toBe(false)
    expect(page.progressById.jsonformat).toBeUndefined()
    expect(page.statusBadgeText(jsonformat)).toBe('已下载')
  })

  it('a download still running when the page is shown again shows as running, takes no second click and ends there', async () => {
    const markInstalled = missingUntilDownloaded()
    const download = deferred()
    frame.state.answers.download_tool = () => download.promise
    frame.state.answers.launch_tool = () => null
    const states = toolStates()
    const first = makePage(states)
    await first.start()
    const click = first.onToolClick(jsonformat)
    await settle()
    first.stop()

    const again = makePage(states)
    await again.start()
    await settle()
    expect(again.isDownloadShown(jsonformat)).toBe(true)
    expect(again.statusById.jsonformat).toEqual({ installed: false, source: 'downloading' })
    emitProgress({ toolId: 'jsonformat', downloaded: 4200, total: 10000, percent: 42 })
    expect(again.progressText(jsonformat)).toBe('42%')
    await again.onToolClick(jsonformat)
    expect(callsOf('download_tool')).toHaveLength(1)

    markInstalled()
    download.resolve({ path: '/t/jsonformat/larkspur_jsonformat', bytes: 10000 })
    await click
    expect(notification.create.mock.calls.map(([notice]) => notice.title)).toEqual(['工具下载完成'])
    expect(again.isDownloadShown(jsonformat)).toBe(false)
    expect(again.statusBadgeText(jsonformat)).toBe('已下载')
  })

  it('shows 100% while the status query after a success runs', async () => {
    const status = deferred()
    frame.state.answers.is_tool_installed = () => status.promise
    frame.state.answers.download_tool = () => ({ path: 'p', bytes: 1 })
    const page = makePage()
    const flow = page.startToolDownload(jsonformat)
    await settle()
    expect(callsOf('is_tool_installed')).toHaveLength(1)
    expect(page.progressText(jsonformat)).toBe('100%')
    status.resolve({ installed: true, source: 'installed' })
    await flow
  })

  it('reports a failed download with its own text only and returns the card to "点击下载"', async () => {
    missingUntilDownloaded()
    frame.state.answers.download_tool = () => {
      throw '下载失败: HTTP 404'
    }
    const page = makePage()
    await page.onToolClick(jsonformat)
    expect(notification.create).toHaveBeenCalledTimes(1)
    expect(notification.create).toHaveBeenCalledWith({ type: 'error', title: '工具下载失败', content: '下载失败，请重试', duration: 5000, keepAliveOnHover: true })
    expect(page.statusBadgeText(jsonformat)).toBe('点击下载')
    expect(page.isDownloadShown(jsonformat)).toBe(false)
    expect(callsOf('launch_tool')).toEqual([])
  })

  it('still tells and starts the program when the page was left during the download', async () => {
    const { page, click, download, markInstalled } = await clickMissingProgram()
    page.stop()

    const again = makePage()
    await again.start()
    await settle()
    expect(again.statusBadgeText(jsonformat)).toBe('点击下载')
    emitProgress({ toolId: 'jsonformat', downloaded: 50, total: 100, percent: 50 })
    expect(again.isDownloadShown(jsonformat)).toBe(false)

    markInstalled()
    download.resolve({ path: 'p', bytes: 100 })
    await click
    expect(notification.create).toHaveBeenCalledWith(expect.objectContaining({ title: '工具下载完成' }))
    expect(callsOf('launch_tool')).toEqual([['launch_tool', { toolId: 'jsonformat' }]])
  })

  it('reports nothing when the launch after a download fails', async () => {
    missingUntilDownloaded()
    frame.state.answers.download_tool = () => ({ path: 'p', bytes: 1 })
    const page = makePage()
    await page.startToolDownload(jsonformat) // still missing afterwards: no second download, no notice
    expect(callsOf('download_tool')).toHaveLength(1)
    expect(notification.create.mock.calls.map(([n]) => n.title)).toEqual(['工具下载完成'])
  })
})

describe('card menu', () => {
  async function pageWith(status) {
    frame.state.answers.is_tool_installed = () => status
    const page = makePage()
    await page.refreshAllToolStatus()
    return page
  }

  it('opens at the pointer for an enabled card and offers deletion only for a downloaded program', async () => {
    const page = await pageWith({ installed: true, source: 'installed', path: '/t' })
    const event = new MouseEvent('contextmenu', { clientX: 120, clientY: 80, cancelable: true })
    const stop = vi.spyOn(event, 'stopPropagation')
    page.openToolMenu(event, jsonformat)
    expect([event.defaultPrevented, stop.mock.calls.length]).toEqual([true, 1])
    expect(page.menu).toMatchObject({ shown: true, x: 120, y: 80, target: jsonformat })
    expect(page.menuOptions.value.map((o) => o.key)).toEqual(['createShortcut', 'deleteDivider', 'deleteTool'])
    page.openToolMenu(new MouseEvent('contextmenu'), editor)
    expect(page.menuOptions.value.map((o) => o.key)).toEqual(['createShortcut'])
  })

  it('opens no menu on a disabled card but still keeps the webview menu away', async () => {
    const page = await pageWith(null)
    const event = new MouseEvent('contextmenu', { cancelable: true })
    page.openToolMenu(event, wordpdf)
    expect([event.defaultPrevented, page.menu.shown, page.menu.target]).toEqual([true, false, null])
  })

  it.each([
    ['the path', { path: '/home/u/.local/share/applications/LarkspurTool/JSON编辑器.desktop' }, '/home/u/.local/share/applications/LarkspurTool/JSON编辑器.desktop'],
    ['the name for an empty path', { path: '' }, 'JSON编辑器'],
  ])('makes a shortcut and shows %s', async (_, answer, content) => {
    const page = await pageWith(null)
    frame.state.answers.create_tool_shortcut = () => answer
    page.openToolMenu(new MouseEvent('contextmenu'), jsonformat)
    page.onToolMenuSelect('createShortcut')
    expect(page.menu.shown).toBe(false)
    await settle()
    expect(callsOf('create_tool_shortcut')).toEqual([['create_tool_shortcut', { toolId: 'jsonformat', shortcutName: 'JSON编辑器' }]])
    expect(notification.create).toHaveBeenCalledWith({ type: 'success', title: '已创建快捷方式到开始菜单', content, duration: 3000, keepAliveOnHover: true })
  })

  it.each([
    ['工具未安装', '工具未安装'],
    ['', '快捷方式创建失败，请确认工具已下载或安装后重试'],
  ])('warns when the shortcut fails with %j', async (text, content) => {
    const page = await pageWith(null)
    frame.state.answers.create_tool_shortcut = () => {
      throw text
    }
    await page.makeToolShortcut(jsonformat)
    expect(notification.create).toHaveBeenCalledWith({ type: 'warning', title: '无法创建快捷方式', content, duration: 3500, keepAliveOnHover: true })
  })

  it('asks before deleting and deletes on confirmation', async () => {
    let installed = true
    frame.state.answers.is_tool_installed = () => (installed ? { installed: true, source: 'installed' } : { installed: false, source: 'missing' })
    const deletion = deferred()
    frame.state.answers.delete_tool = () => deletion.promise.then(() => ((installed = false), { path: '/t/jsonformat' }))
    const page = makePage()
    await page.refreshAllToolStatus()
    page.openToolMenu(new MouseEvent('contextmenu'), jsonformat)
    page.onToolMenuSelect('deleteTool')
    const question = dialog.warning.mock.calls[0][0]
    expect(question).toMatchObject({
      title: '删除工具',
      content: '确认删除 JSON编辑器？这会删除已下载的工具文件和工具文件夹，之后状态会恢复为可下载。',
      positiveText: '确认删除',
      negativeText: '取消',
    })
    expect(callsOf('delete_tool')).toEqual([])
    const confirming = question.onPositiveClick()
    await settle()
    // while the deletion runs the dialog stays open with its confirm button busy: no second deletion
    expect(dialog.warning.mock.results[0].value.loading).toBe(true)
    expect(notification.create).not.toHaveBeenCalled()
    deletion.resolve()
    await confirming
    expect(callsOf('delete_tool')).toEqual([['delete_tool', { toolId: 'jsonformat' }]])
    expect(page.statusBadgeText(jsonformat)).toBe('点击下载')
    expect(page.canDeleteTool(jsonformat)).toBe(false)
    expect(notification.create).toHaveBeenCalledWith({ type: 'success', title: '工具已删除', content: 'JSON编辑器 已恢复为下载状态', duration: 3000, keepAliveOnHover: true })
  })

  it('keeps the status and the menu item when the deletion fails', async () => {
    const page = await pageWith({ installed: true, source: 'installed' })
    const text = '无法删除工具，请先关闭后重试: Text file busy (os error 26)'
    frame.state.answers.delete_tool = () => {
      throw text
    }
    await page.deleteToolFiles(jsonformat)
    expect(notification.create).toHaveBeenCalledWith({ type: 'error', title: '工具删除失败', content: text, duration: 4000, keepAliveOnHover: true })
    expect(page.canDeleteTool(jsonformat)).toBe(true)
  })
})
