import { createHash } from 'node:crypto'
import { vi } from 'vitest'
import { useFileList } from '../src/files/useFileList.js'
import { useRowMenu } from '../src/files/useRowMenu.js'
import { useFileDrops } from '../src/files/drops.js'

/** A web storage held in memory; `quota` characters in all (keys and values), as the webview counts its own. */
export class MemoryStorage {
  constructor(entries = {}, { quota = Infinity } = {}) {
    this.map = new Map(Object.entries(entries))
    this.quota = quota
  }
  getItem(key) {
    return this.map.has(key) ? this.map.get(key) : null
  }
  setItem(key, value) {
    const text = String(value)
    let used = key.length + text.length
    for (const [other, held] of this.map) if (other !== key) used += other.length + held.length
    if (used > this.quota) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError')
    this.map.set(key, text)
  }
  removeItem(key) {
    this.map.delete(key)
  }
}

/** The Markdown component as the page uses it: setValue does not report; `type` is the user's edit. */
export function fakeEditor() {
  const editor = {
    value: '',
    setValue: vi.fn((text) => {
      editor.value = text
    }),
    getValue: () => editor.value,
    insertValue: vi.fn((text) => {
      editor.value += text
    }),
    getSelection: () => '',
    updateValue: vi.fn(),
    type(text) {
      editor.value = text
    },
  }
  return editor
}

/** A promise with its settle functions, to hold a native answer back. */
export function deferred() {
  let resolve
  let reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

/**
 * The native side on a file table: `files` maps paths to texts. `hold(name, path)` makes the next call of that
 * command for that path wait until the returned deferred is settled.
 */
export function fakeNative(files = {}) {
  const table = new Map(Object.entries(files))
  const held = new Map()
  const gate = async (name, path) => {
    const key = name + ':' + path
    if (held.has(key)) {
      const wait = held.get(key)
      held.delete(key)
      await wait.promise
    }
  }
  const native = {
    table,
    hold(name, path) {
      const wait = deferred()
      held.set(name + ':' + path, wait)
      return wait
    },
    existsOnDisk: vi.fn(async (path) => {
      await gate('exists', path)
      return table.has(path)
    }),
    readFileText: vi.fn(async (path) => {
      await gate('read', path)
      if (!table.has(path)) throw 'No such file or directory (os error 2)'
      return table.get(path)
    }),
    writeFileText: vi.fn(async (path, content) => {
      await gate('write', path)
      if (path.startsWith('/readonly/')) throw 'Permission denied (os error 13)'
      table.set(path, content)
      return null
    }),
    createFileText: vi.fn(async (path, content) => {
      await gate('create', path)
      if (path.startsWith('/readonly/')) throw 'Permission denied (os error 13)'
      if (table.has(path)) throw 'File exists (os error 17)'
      table.set(path, content)
      return null
    }),
    startupMarkdownPath: vi.fn(async () => null),
    leftSaveCopies: vi.fn(async () => []),
    downloadsFolder: vi.fn(async () => '/home/user/Downloads'),
    makeDownloadFolder: vi.fn(async () => '/home/user/Downloads'),
    // draft files under the data folder: `draftFiles` maps FileIDs to texts; `draftFilesFail` makes writes fail
    draftFiles: new Map(),
    draftFilesFail: false,
    writeDraftFile: vi.fn(async (id, content) => {
      if (native.draftFilesFail) throw 'No space left on device (os error 28)'
      native.draftFiles.set(id, content)
    }),
    readDraftFile: vi.fn(async (id) => native.draftFiles.get(id) ?? null),
    removeDraftFile: vi.fn(async (id) => {
      native.draftFiles.delete(id)
    }),
    renameFile: vi.fn(async (from, to) => {
      if (!to.startsWith('/home/user/Downloads/')) throw 'forbidden path: ' + to
      if (table.has(to)) throw 'File exists (os error 17)'
      table.set(to, table.get(from))
      table.delete(from)
    }),
    removeFile: vi.fn(async (path) => {
      if (!table.has(path)) throw 'No such file or directory (os error 2)'
      table.delete(path)
    }),
    readFileBytes: vi.fn(async (path) => {
      if (!table.has(path)) throw 'No such file or directory (os error 2)'
      return new TextEncoder().encode(table.get(path))
    }),
    openFileDialog: vi.fn(async () => null),
    openInBrowser: vi.fn(async () => null),
    writeClipboardText: vi.fn(async () => null),
  }
  return native
}

/** Lets every pending native answer, digest and timer run (the 100 ms delayed open included). */
export async function settle() {
  for (let i = 0; i < 4; i++) await vi.advanceTimersByTimeAsync(150)
}

/** The same digest as the page's, answered without a trip through the event loop. */
export async function nodeDigest(text) {
  return createHash('sha256').update(text, 'utf8').digest('hex')
}

let nextId = 0

/** The page's list, row menu and drops on fake parts. `dialog.warning` confirms at once unless told otherwise. */
export function makePage({ files = {}, stored = null, storage = new MemoryStorage(), confirm = true, editor = fakeEditor() } = {}) {
  if (stored) storage.setItem('Larkspur_Editor_FileList', JSON.stringify(stored))
  const native = fakeNative(files)
  const notify = { error: vi.fn(), warning: vi.fn(), success: vi.fn() }
  const log = { log: vi.fn(), error: vi.fn() }
  const dialog = {
    warning: vi.fn((options) => {
      if (confirm) return options.onPositiveClick()
    }),
  }
  let menu = null
  const list = useFileList({
    native,
    storage,
    getEditor: () => editor,
    notify,
    log,
    newId: () => 'id' + ++nextId,
    hideMenu: () => menu?.hideMenu(),
    digest: nodeDigest,
  })
  menu = useRowMenu({ files: list, native, notify, dialog, log })
  const drops = useFileDrops({ files: list, native, getEditor: () => editor })
  return { list, menu, drops, native, editor, notify, log, dialog, storage }
}

export function storedList(storage) {
  return JSON.parse(storage.getItem('Larkspur_Editor_FileList'))
}

export function row(FileID, FilePath, extra = {}) {
  return { FileID, FilePath, FileName: FilePath.slice(FilePath.lastIndexOf('/') + 1), ...extra }
}
