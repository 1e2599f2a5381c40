import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { MemoryStorage, fakeEditor, fakeNative, nodeDigest, row, settle } from './harness.js'

vi.mock('@larkspur/chrome', async (importOriginal) => ({ ...(await importOriginal()), openWindow: vi.fn() }))
vi.mock('@larkspur/frame', async (importOriginal) => ({ ...(await importOriginal()), invoke: vi.fn(async () => null) }))

const { openWindow } = await import('@larkspur/chrome')
const { invoke } = await import('@larkspur/frame')
const { useEditorPage, OPEN_MARKDOWN_EVENT } = await import('../src/files/useEditorPage.js')
const { SAVE_COPY_LEFT_NOTICE } = await import('../src/files/texts.js')

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }))
afterEach(() => {
  vi.useRealTimers()
  vi.clearAllMocks()
})

const A = '/home/user/a.md'

function fakeTarget() {
  const handlers = {}
  const on = (type, handler) => ((handlers[type] ??= []).push(handler))
  return {
    handlers,
    addEventListener: on,
    document: { addEventListener: on },
    fire(type, event) {
      for (const handler of handlers[type] ?? []) handler(event)
    },
  }
}

function mountPage({ files = { [A]: 'text of a' }, stored = [row('a', A)], startup = null, early = [], saveCopies = [] } = {}) {
  const storage = new MemoryStorage({ Larkspur_Editor_FileList: JSON.stringify(stored) })
  const native = fakeNative(files)
  native.leftSaveCopies.mockResolvedValue(saveCopies)
  const notify = { error: vi.fn(), warning: vi.fn() }
  const editor = fakeEditor()
  let options = null
  const calls = []
  const listenEvent = vi.fn(async (event, handler) => {
    calls.push('listen ' + event)
    listenEvent.handler = handler
    // what later starts handed over before the page listened arrives as it starts listening
    for (const payload of early) handler({ payload })
    return () => {}
  })
  native.startupMarkdownPath.mockImplementation(async () => {
    calls.push('startup_markdown_path')
    return startup
  })
  const win = { listen: vi.fn(async () => () => {}), minimize: vi.fn(), toggleMaximize: vi.fn(), setAlwaysOnTop: vi.fn() }
  const page = useEditorPage({
    native,
    storage,
    notify,
    dialog: { warning: vi.fn() },
    createEditor: (given) => {
      options = given
      return editor
    },
    listenEvent,
    currentWindow: () => win,
    log: { log: vi.fn(), error: vi.fn() },
    digest: nodeDigest,
  })
  const target = fakeTarget()
  page.mount(target)
  const ready = async () => {
    options.after()
    await settle()
  }
  return { page, native, notify, editor, storage, target, calls, listenEvent, win, ready, options: () => options }
}

test('later starts handed over before the page listened come after the start-up file, in their order', async () => {
  const files = { [A]: 'text of a', '/tmp/s.md': 'start', '/tmp/1.md': 'one', '/tmp/2.md': 'two', '/tmp/3.md': 'three' }
  const started = mountPage({ files, startup: '/tmp/s.md', early: ['/tmp/1.md', '/tmp/2.md'] })
  await started.ready()
  started.listenEvent.handler({ payload: '/tmp/3.md' }) // while the others are still being added
  await settle()
  expect(started.page.files.fileList.value.map((r) => r.FilePath)).toEqual([A, '/tmp/s.md', '/tmp/1.md', '/tmp/2.md', '/tmp/3.md'])
})

test('a start names every old text a save cut short left in the data folder, in a notice that stays', async () => {
  const saveCopies = ['/data/save-copies/a.md.Xy12ab34', '/data/save-copies/b.md.Qw56er78']
  const started = mountPage({ saveCopies })
  await settle()
  expect(started.notify.warning.mock.calls.map(([options]) => [options.title, options.content, options.duration])).toEqual(
    saveCopies.map((copy) => [SAVE_COPY_LEFT_NOTICE, copy, 0]),
  )
})

test('the page listens for later starts before it asks for the start-up file; both wait for the stored list', async () => {
  const started = mountPage({ files: { [A]: 'text of a', '/tmp/s.md': 'start', '/tmp/l.md': 'later' }, startup: '/tmp/s.md' })
  await settle()
  expect(started.calls).toEqual(['listen ' + OPEN_MARKDOWN_EVENT, 'startup_markdown_path'])
  started.listenEvent.handler({ payload: '/tmp/l.md' })
  await settle()
  expect(started.page.files.fileList.value).toEqual([])

  await started.ready()
  expect(started.page.files.fileList.value.map((r) => r.FilePath)).toEqual([A, '/tmp/s.md', '/tmp/l.md'])
  expect(started.editor.value).toBe('later')
  expect(started.win.listen.mock.calls.map(([event]) => event)).toEqual([
    'frame://drag-enter',
    'frame://drag-leave',
    'frame://drag-drop',
    'frame://close-requested',
    'frame://download-ended',
  ])
})

describe('keys', () => {
  function key(init) {
    return { ctrlKey: false, metaKey: false, shiftKey: false, preventDefault: vi.fn(), ...init }
  }

  test('Ctrl+S and Meta+S save and keep the browser from acting; Ctrl+Shift+S does not', async () => {
    const mounted = mountPage()
    await mounted.ready()
    mounted.editor.type('edited')
    await mounted.page.files.trackChanges('edited')

    const shifted = key({ ctrlKey: true, shiftKey: true, key: 'S' })
    mounted.target.fire('keydown', shifted)
    await settle()
    expect(mounted.native.writeFileText).not.toHaveBeenCalled()
    expect(shifted.preventDefault).not.toHaveBeenCalled()

    const save = key({ metaKey: true, key: 's' })
    mounted.target.fire('keydown', save)
    await settle()
    expect(save.preventDefault).toHaveBeenCalled()
    expect(mounted.native.writeFileText).toHaveBeenCalledWith(A, 'edited')
  })

  test('Enter commits a pending rename and Escape cancels one', async () => {
    const mounted = mountPage({ files: { '/home/user/Downloads/a.md': 'x' }, stored: [row('a', '/home/user/Downloads/a.md')] })
    await mounted.ready()
    const { menu, files } = mounted.page
    await menu.showRowMenu({ clientX: 0, clientY: 0 }, files.fileList.value[0], 0)
    menu.beginRename()
    mounted.target.fire('keydown', key({ key: 'Escape' }))
    expect(menu.renamePending()).toBe(false)

    menu.beginRename()
    menu.renameText.value = 'b'
    mounted.target.fire('keydown', key({ key: 'Enter' }))
    await settle()
    expect(files.fileList.value[0].FilePath).toBe('/home/user/Downloads/b.md')
  })
})

describe('head bar', () => {
  test('"预览" rewrites the preview key and opens the row preview window hidden', async () => {
    const mounted = mountPage()
    await mounted.ready()
    mounted.storage.setItem('preview_md_path', '/old.md')
    mounted.page.openPreviewWindow()
    expect(mounted.storage.getItem('preview_md_path')).toBe(A)
    expect(openWindow).toHaveBeenCalledWith(
      expect.objectContaining({ label: 'editor-preview-a', title: 'a', url: '/#/editorpreview', visible: false, dragDropEnabled: false }),
    )
  })

  test('with no open row "预览" does nothing', async () => {
    const mounted = mountPage({ stored: [] })
    await mounted.ready()
    mounted.page.openPreviewWindow()
    expect(openWindow).not.toHaveBeenCalled()
  })

  test('close keeps the text typed since the last report, then ends the program', async () => {
    const mounted = mountPage()
    await mounted.ready()
    mounted.editor.type('last words')
    mounted.page.windowAction('close')
    expect(mounted.storage.getItem('a')).toBe('last words')
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith('exit_app', {}))
  })

  test('a close request of the system (Alt+F4, a signal) keeps what was typed and waits for a running save', async () => {
    const mounted = mountPage()
    await mounted.ready()
    mounted.editor.type('saved words')
    await mounted.page.files.trackChanges('saved words')
    const write = mounted.native.hold('write', A)
    mounted.page.files.saveCurrentFile()
    mounted.editor.type('saved words and more')
    const [, closeRequested] = mounted.win.listen.mock.calls.find(([event]) => event === 'frame://close-requested')
    closeRequested({ payload: null })
    await settle()
    expect(mounted.storage.getItem('a')).toBe('saved words and more')
    expect(invoke).not.toHaveBeenCalledWith('exit_app', {})
    write.resolve()
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith('exit_app', {}))
    expect(mounted.native.table.get(A)).toBe('saved words')
  })

  test('"帮助" opens the help article in the browser', async () => {
    const mounted = mountPage()
    mounted.page.openHelpPage()
    expect(mounted.native.openInBrowser).toHaveBeenCalledWith(expect.stringMatching(/^https:\/\/[^/]+\/blogpage\?blog=[0-9a-f]{32}$/))
  })
})

test('the component is created with the empty resource base, the callbacks and its sanitising on', () => {
  const { options } = mountPage()
  expect(options()).toMatchObject({ cdn: '', mode: 'wysiwyg', cache: { enable: false, id: 'larkspurEditorLoca' } })
  expect(options().preview.markdown.sanitize).toBe(true)
})
