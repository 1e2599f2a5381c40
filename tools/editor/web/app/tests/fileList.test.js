import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { MemoryStorage, makePage, row, settle, storedList } from './harness.js'
import { sha256Hex } from '../src/files/hash.js'
import { MISSING_FILE_TEXT } from '../src/files/texts.js'
import { RECHECK_AFTER_MS } from '@larkspur/stored-writes'
import { DroppingStorage } from '@larkspur/stored-writes/testing'

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }))
afterEach(() => vi.useRealTimers())

const A = '/home/user/a.md'
const B = '/home/user/b.md'

/** A page whose stored list holds rows a and b, loaded and showing a. */
async function loadedPage(options = {}) {
  const page = makePage({
    files: { [A]: 'text of a', [B]: 'text of b', ...options.files },
    stored: options.stored === false ? null : (options.stored ?? [row('a', A), row('b', B)]),
    storage: options.storage,
  })
  page.list.loadStoredList()
  await settle()
  return page
}

describe('start-up and adding files', () => {
  test('a start-up file waits for the stored list, is appended as the last row and shown', async () => {
    const page = makePage({
      files: { [A]: 'text of a', '/tmp/new.md': 'new text' },
      stored: [row('a', A)],
    })
    page.list.addMarkdownFile('/tmp/new.md') // before the component is ready
    await settle()
    expect(page.list.fileList.value).toEqual([]) // nothing happens before the first load
    expect(page.storage.getItem('Larkspur_Editor_FileList')).toContain(A)

    page.list.loadStoredList()
    await settle()
    expect(page.list.fileList.value.map((r) => r.FilePath)).toEqual([A, '/tmp/new.md'])
    expect(page.list.currentRow.value).toBe(1)
    expect(page.editor.value).toBe('new text')
    expect(storedList(page.storage).map((r) => r.FilePath)).toEqual([A, '/tmp/new.md'])
  })

  test('another spelling of a listed path opens its row; a name in other letter case is another file', async () => {
    const page = await loadedPage({ files: { '/home/user/B.md': 'text of B' } })
    await page.list.addMarkdownFile('/home/user/docs/..//./b.md')
    await settle()
    expect(page.list.fileList.value).toHaveLength(2)
    expect(page.list.currentRow.value).toBe(1)
    expect(page.editor.value).toBe('text of b')

    await page.list.addMarkdownFile('/home/user/B.md')
    await settle()
    expect(page.list.fileList.value.map((entry) => entry.FilePath)).toEqual([A, B, '/home/user/B.md'])
    expect(page.editor.value).toBe('text of B')
  })

  test('a relative path of an older list is never looked up: its row is missing, its draft still shown', async () => {
    const page = await loadedPage({
      files: { 'a.md': 'another folder\'s a.md' },
      stored: [row('a', 'a.md', { NeedSave: true }), row('b', 'b.md')],
      storage: new MemoryStorage({ a: 'draft of the old a.md' }),
    })
    expect(page.editor.value).toBe('draft of the old a.md')
    expect(page.list.fileList.value.map((entry) => entry.noFile)).toEqual([true, true])
    await page.list.saveCurrentFile()
    expect(page.native.writeFileText).not.toHaveBeenCalled()
    await page.list.openFileEntry('b')
    expect(page.editor.value).toBe(MISSING_FILE_TEXT)
    expect(page.native.existsOnDisk).not.toHaveBeenCalled()
    expect(page.native.readFileText).not.toHaveBeenCalled()
  })

  test('paths that are not Markdown are ignored; an unreadable file adds no row and says why', async () => {
    const page = await loadedPage({ files: {} })
    await page.list.addMarkdownFile('/home/user/picture.png')
    await page.list.addMarkdownFile('/home/user/missing.md')
    expect(page.list.fileList.value).toHaveLength(2)
    expect(page.notify.error).toHaveBeenCalledWith(
      expect.objectContaining({ title: '读取Markdown文件错误', content: 'No such file or directory (os error 2)', duration: 1500 }),
    )
  })

  test('a stored list that does not parse leaves the list empty until the next store replaces it', async () => {
    const page = makePage({ files: { [A]: 'a' } })
    page.storage.setItem('Larkspur_Editor_FileList', '[{broken')
    page.list.loadStoredList()
    await settle()
    expect(page.list.fileList.value).toEqual([])
    await page.list.addMarkdownFile(A)
    expect(storedList(page.storage).map((r) => r.FilePath)).toEqual([A])
  })

  test('a new file is written to the Downloads folder and listed; a listed or existing name is refused', async () => {
    const page = await loadedPage({ files: { '/home/user/Downloads/exists.md': 'x' } })
    page.list.newFileDialogShown.value = true
    page.list.newFileName.value = '  note  '
    await page.list.createMarkdownFile()
    await settle()
    expect(page.native.table.get('/home/user/Downloads/note.md')).toBe('> 嘿！你新建了个Markdown文档！')
    expect(page.list.fileList.value.at(-1)).toMatchObject({ FilePath: '/home/user/Downloads/note.md', FileName: 'note.md' })
    expect(page.list.newFileDialogShown.value).toBe(false)
    expect(page.list.newFileName.value).toBe(null)

    page.list.newFileName.value = 'a' // "a.md" is listed (in another folder)
    await page.list.createMarkdownFile()
    expect(page.list.nameTaken.value).toBe(true)

    page.list.newFileName.value = 'exists'
    await page.list.createMarkdownFile()
    expect(page.list.nameTaken.value).toBe(false)
    expect(page.notify.warning).toHaveBeenCalledWith(
      expect.objectContaining({ title: '文件已存在', content: '/home/user/Downloads/exists.md', duration: 2000 }),
    )
    expect(page.native.table.get('/home/user/Downloads/exists.md')).toBe('x')
    expect(page.native.createFileText).toHaveBeenCalledTimes(2) // a new file is only ever created
    expect(page.native.writeFileText).not.toHaveBeenCalled()
  })

  test('新建 makes the Downloads folder, shows the new path, and says why a name or a write is refused', async () => {
    const page = await loadedPage()
    page.list.newFileName.value = 'x/y'
    await page.list.createMarkdownFile()
    expect(page.notify.error).toHaveBeenLastCalledWith(expect.objectContaining({ title: '文件名不可用' }))
    page.list.newFileName.value = '..'
    await page.list.createMarkdownFile()
    expect(page.notify.error).toHaveBeenCalledTimes(2)
    expect(page.native.makeDownloadFolder).not.toHaveBeenCalled()

    page.native.makeDownloadFolder.mockResolvedValueOnce('/readonly')
    page.list.newFileDialogShown.value = true
    page.list.newFileName.value = 'note'
    await page.list.createMarkdownFile()
    expect(page.notify.error).toHaveBeenLastCalledWith(
      expect.objectContaining({ title: '新建文件失败', content: 'Permission denied (os error 13)' }),
    )
    expect(page.list.newFileDialogShown.value).toBe(true)

    page.native.makeDownloadFolder.mockRejectedValueOnce('Permission denied (os error 13)')
    await page.list.createMarkdownFile()
    expect(page.notify.error).toHaveBeenCalledTimes(4)

    await page.list.createMarkdownFile()
    await settle()
    expect(page.notify.success).toHaveBeenCalledWith(expect.objectContaining({ title: '已新建', content: '/home/user/Downloads/note.md' }))
    expect(page.list.newFileDialogShown.value).toBe(false)
  })
})

describe('opening rows', () => {
  test('a row opens from its file, or from its draft when it has one', async () => {
    const page = await loadedPage({ stored: [row('a', A), row('b', B, { NeedSave: true })] })
    page.storage.setItem('b', 'draft of b')
    expect(page.list.savedHash()).toBe(await sha256Hex('text of a'))

    await page.list.openFileEntry('b')
    expect(page.editor.value).toBe('draft of b')
    // each row starts its own undo history: Undo never brings another file's text into it
    expect(page.editor.setValue).toHaveBeenLastCalledWith('draft of b', true)
    expect(page.list.savedHash()).toBe(null) // a row opened from its draft stays unsaved
    expect(page.native.readFileText).not.toHaveBeenCalledWith(B)
  })

  test('a flag without its draft is cleared and the file is read', async () => {
    const page = await loadedPage({ stored: [row('a', A, { NeedSave: true })] })
    expect(page.editor.value).toBe('text of a')
    expect(storedList(page.storage)[0].NeedSave).toBe(false)
  })

  test('a missing file marks its row red and says so; once it is back the mark goes', async () => {
    const page = await loadedPage()
    page.native.table.delete(B)
    await page.list.openFileEntry('b')
    expect(page.list.fileList.value[1].noFile).toBe(true)
    expect(page.editor.value).toBe(MISSING_FILE_TEXT)
    expect(page.notify.error).toHaveBeenCalledWith(
      expect.objectContaining({ title: '系统找不到指定的文件,文件可能被清理或移动', duration: 1500 }),
    )
    expect(page.list.fileLoading.value).toBe(false)

    page.native.table.set(B, 'back again')
    await page.list.openFileEntry('b')
    expect(page.list.fileList.value[1].noFile).toBe(false)
    expect(storedList(page.storage)[1].noFile).toBe(false)
    expect(page.editor.value).toBe('back again')
  })

  test('a read failure shows the load notice with the failure text', async () => {
    const page = await loadedPage()
    page.native.readFileText.mockRejectedValueOnce('stream did not contain valid UTF-8')
    await page.list.openFileEntry('b')
    expect(page.notify.error).toHaveBeenCalledWith(
      expect.objectContaining({ title: '加载Markdown文件失败', content: 'stream did not contain valid UTF-8', duration: 3000 }),
    )
    expect(page.list.fileLoading.value).toBe(false)
  })
})

describe('change tracking and saving', () => {
  test('an edit sets the dot and the draft; going back to the saved text clears both', async () => {
    const page = await loadedPage()
    page.editor.type('edited a')
    await page.list.trackChanges('edited a')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.storage.getItem('a')).toBe('edited a')
    expect(storedList(page.storage)[0].NeedSave).toBe(true)

    page.editor.type('text of a')
    await page.list.trackChanges('text of a')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)

    await page.list.trackChanges('') // deleting the whole text is not tracked
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
  })

  test('a text that differs from the saved one only in line breaks at its end is unchanged, a saved one too', async () => {
    const page = await loadedPage({ files: { [A]: 'text of a\n' } })
    page.editor.type('text of a\n\n\n')
    await page.list.trackChanges('text of a\n\n\n')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)

    // saved from one editing mode, read back in another, then the row is left
    page.editor.type('text of a, edited\n\n')
    await page.list.saveCurrentFile()
    expect(page.native.table.get(A)).toBe('text of a, edited\n\n')
    page.editor.type('text of a, edited\n')
    await page.list.openFileEntry('b')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)
  })

  test('on a row opened from its draft, going back to the file text keeps the dot and the draft', async () => {
    const storage = new MemoryStorage({ a: 'draft' })
    const page = await loadedPage({ stored: [row('a', A, { NeedSave: true })], storage })
    expect(page.editor.value).toBe('draft')
    page.editor.type('text of a')
    await page.list.trackChanges('text of a')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.storage.getItem('a')).toBe('text of a')
  })

  test('Ctrl+S writes the text, clears dot and draft and flashes; without changes nothing is written', async () => {
    const page = await loadedPage()
    await page.list.saveCurrentFile()
    expect(page.native.writeFileText).not.toHaveBeenCalled()

    page.editor.type('edited a')
    await page.list.trackChanges('edited a')
    await page.list.saveCurrentFile()
    expect(page.native.table.get(A)).toBe('edited a')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)
    expect(page.list.saveFlash.value).toBe(true)
    await vi.advanceTimersByTimeAsync(1000)
    expect(page.list.saveFlash.value).toBe(false)

    // the written text is the saved text now
    await page.list.trackChanges('edited a')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
  })

  test('a failed save keeps the dot and the draft and says why', async () => {
    const path = '/readonly/r.md'
    const page = await loadedPage({ files: { [path]: 'old' }, stored: [row('r', path)] })
    page.editor.type('new')
    await page.list.trackChanges('new')
    await page.list.saveCurrentFile()
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.storage.getItem('r')).toBe('new')
    expect(page.list.saveFlash.value).toBe(false)
    expect(page.notify.error).toHaveBeenCalledWith(
      expect.objectContaining({ title: '保存内容失败,无法保存:Permission denied (os error 13)', duration: 1500 }),
    )
    expect(page.log.error).toHaveBeenCalledWith('写入失败:', 'Permission denied (os error 13)')
  })

  test('a save applies its result to the row it wrote, even when another row opened meanwhile', async () => {
    const page = await loadedPage()
    page.editor.type('edited a')
    await page.list.trackChanges('edited a')
    const write = page.native.hold('write', A)
    const saving = page.list.saveCurrentFile()
    await page.list.openFileEntry('b')
    write.resolve()
    await saving
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)
    expect(page.native.table.get(A)).toBe('edited a')
    // b's change tracking still compares with b's own text
    expect(page.list.savedHash()).toBe(await sha256Hex('text of b'))
    page.editor.type('edited b')
    await page.list.trackChanges('edited b')
    expect(page.list.fileList.value[1].NeedSave).toBe(true)
  })

  test('typing that goes on while the file is written stays unsaved with its draft', async () => {
    const page = await loadedPage()
    page.editor.type('first')
    await page.list.trackChanges('first')
    const write = page.native.hold('write', A)
    const saving = page.list.saveCurrentFile()
    await settle()
    page.editor.type('first and more')
    write.resolve()
    await saving
    expect(page.native.table.get(A)).toBe('first')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.storage.getItem('a')).toBe('first and more')
  })

  test('drafts survive a restart: a new page on the same storage shows the draft with the dot', async () => {
    const first = await loadedPage()
    first.editor.type('unsaved words')
    await first.list.trackChanges('unsaved words')

    const second = await loadedPage({ storage: first.storage, stored: false })
    expect(second.list.fileList.value[0].NeedSave).toBe(true)
    expect(second.editor.value).toBe('unsaved words')
  })
})

describe('races', () => {
  test('an edit not yet reported when another row opens is kept as the draft of its own row', async () => {
    const page = await loadedPage()
    page.editor.type('typed into a') // the component has not reported it yet
    await page.list.openFileEntry('b')
    expect(page.editor.value).toBe('text of b')
    expect(page.storage.getItem('a')).toBe('typed into a')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.list.fileList.value[1].NeedSave).toBeUndefined()
    expect(page.storage.getItem('b')).toBe(null)

    await page.list.openFileEntry('a')
    expect(page.editor.value).toBe('typed into a')
    await page.list.saveCurrentFile()
    expect(page.native.table.get(A)).toBe('typed into a')
    expect(page.native.table.get(B)).toBe('text of b')
  })

  test('a report that arrives after another row opened does not touch that row', async () => {
    const page = await loadedPage()
    page.editor.type('late a')
    const report = page.list.trackChanges('late a') // hashing while b opens
    await page.list.openFileEntry('b')
    await report
    expect(page.list.fileList.value[1].NeedSave).toBeUndefined()
    expect(page.storage.getItem('b')).toBe(null)
    expect(page.storage.getItem('a')).toBe('late a')
  })

  test.each([
    ['the earlier open answers last', ['b', 'c']],
    ['the later open answers last', ['c', 'b']],
  ])('two overlapping opens: the row clicked last is shown with its own text (%s)', async (_, answerOrder) => {
    const C = '/home/user/c.md'
    const page = await loadedPage({
      files: { [C]: 'text of c' },
      stored: [row('a', A), row('b', B), row('c', C)],
    })
    const held = { b: page.native.hold('read', B), c: page.native.hold('read', C) }
    const openB = page.list.openFileEntry('b')
    await settle()
    const openC = page.list.openFileEntry('c')
    await settle()
    for (const id of answerOrder) {
      held[id].resolve()
      await settle()
    }
    await Promise.all([openB, openC])
    expect(page.list.currentRow.value).toBe(2)
    expect(page.editor.value).toBe('text of c')
    expect(page.list.fileLoading.value).toBe(false)
    expect(page.list.shownFileId()).toBe('c')

    // an edit now belongs to c, and saving writes c's file only
    page.editor.type('edited c')
    await page.list.trackChanges('edited c')
    await page.list.saveCurrentFile()
    expect(page.native.table.get(C)).toBe('edited c')
    expect(page.native.table.get(B)).toBe('text of b')
    expect(page.storage.getItem('b')).toBe(null)
  })

  test('typing while a row is loading is not recorded for any row', async () => {
    const page = await loadedPage()
    const read = page.native.hold('read', B)
    const opening = page.list.openFileEntry('b')
    await settle()
    page.editor.type('stray')
    await page.list.trackChanges('stray')
    read.resolve()
    await opening
    expect(page.storage.getItem('a')).toBe(null)
    expect(page.storage.getItem('b')).toBe(null)
    expect(page.editor.value).toBe('text of b')
  })

  test('the missing-file text takes no input and is never written to the file', async () => {
    const page = await loadedPage()
    page.editor.disabled = vi.fn()
    page.editor.enable = vi.fn()
    page.native.table.delete(B)
    await page.list.openFileEntry('b')
    expect(page.editor.value).toBe(MISSING_FILE_TEXT)
    expect(page.editor.disabled).toHaveBeenCalledTimes(1)
    page.editor.type(MISSING_FILE_TEXT + ' edited')
    await page.list.trackChanges(MISSING_FILE_TEXT + ' edited')
    await page.list.saveCurrentFile()
    expect(page.native.table.has(B)).toBe(false)
    expect(page.list.rowById('b').NeedSave).toBeUndefined()
    await page.list.openFileEntry('a')
    expect(page.editor.enable).toHaveBeenCalledTimes(1)
  })

  test('a missing file\'s draft stays shown and savable, under another name too', async () => {
    const page = await loadedPage({ stored: [row('a', A), row('b', B, { NeedSave: true })] })
    page.storage.setItem('b', 'precious draft')
    page.native.table.delete(B)
    await page.list.openFileEntry('b')
    expect(page.editor.value).toBe('precious draft')
    expect(page.list.rowById('b').noFile).toBe(true)
    expect(page.notify.error).toHaveBeenCalledWith(expect.objectContaining({ title: '系统找不到指定的文件,文件可能被清理或移动' }))

    // the right-click check keeps it too
    await page.menu.showRowMenu({}, page.list.rowById('a'), 0)
    expect(page.editor.value).toBe('precious draft')

    page.native.table.set('/home/user/c.md', 'someone else')
    page.menu.menuIndex.value = 1
    page.menu.menuEntry.value = page.list.rowById('b')
    page.menu.beginRename()
    page.menu.renameText.value = 'c'
    await page.menu.commitRename()
    expect(page.native.table.get('/home/user/c.md')).toBe('someone else')
    expect(page.native.renameFile).not.toHaveBeenCalled()

    page.menu.renameText.value = 'kept'
    await page.menu.commitRename()
    await settle()
    expect(page.native.table.get('/home/user/kept.md')).toBe('precious draft')
    expect(page.list.rowById('b')).toMatchObject({ FilePath: '/home/user/kept.md', NeedSave: false, noFile: false })
    expect(page.storage.getItem('b')).toBe(null)
  })
})

describe('drafts too large for the web storage', () => {
  const quotaPage = () =>
    loadedPage({ storage: new MemoryStorage({}, { quota: 2000 }), files: { [A]: 'text of a', [B]: 'text of b' } })

  test('one that does not fit is kept in a file, shown after a row switch and after a restart, and goes on save', async () => {
    const page = await quotaPage()
    const large = '长'.repeat(3000)
    page.editor.type(large)
    await page.list.trackChanges(large)
    expect(page.storage.getItem('a')).toBe(null)
    expect(page.list.rowById('a')).toMatchObject({ NeedSave: true, DraftInFile: true })
    expect(storedList(page.storage)[0].DraftInFile).toBe(true)

    await page.list.openFileEntry('b')
    await page.list.openFileEntry('a')
    expect(page.editor.value).toBe(large)
    await settle()
    expect(page.native.draftFiles.get('a')).toBe(large)

    // a restart: a new page on the same storage and data folder
    const again = makePage({ files: Object.fromEntries(page.native.table), storage: page.storage })
    again.native.draftFiles = page.native.draftFiles
    again.list.loadStoredList()
    await settle()
    expect(again.editor.value).toBe(large)

    // a small draft fits again: the file goes
    again.editor.type('small')
    await again.list.trackChanges('small')
    await settle()
    expect(again.storage.getItem('a')).toBe('small')
    expect(again.native.draftFiles.has('a')).toBe(false)
    expect(again.list.rowById('a').DraftInFile).toBe(false)

    again.editor.type(large)
    await again.list.trackChanges(large)
    await again.list.saveCurrentFile()
    await settle()
    expect(again.native.table.get(A)).toBe(large)
    expect(again.native.draftFiles.has('a')).toBe(false)
    expect(again.storage.getItem('a')).toBe(null)
  })

  test('when even the file cannot be written the user is told, and the text stays for this run', async () => {
    const page = await quotaPage()
    page.native.draftFilesFail = true
    const large = 'x'.repeat(5000)
    page.editor.type(large)
    await page.list.trackChanges(large)
    await settle()
    expect(page.notify.error).toHaveBeenCalledWith(
      expect.objectContaining({ title: '草稿无法保存,关闭程序前请先保存文件:', content: 'No space left on device (os error 28)' }),
    )
    await page.list.openFileEntry('b')
    await page.list.openFileEntry('a')
    expect(page.editor.value).toBe(large)
  })
})

describe('a data folder that drops what the web storage is given (full or read-only)', () => {
  /** Time passes while the storage loses every value it dropped, as the webview's does a moment after a write. */
  async function storageLoses(storage) {
    for (let ms = 0; ms <= 2 * RECHECK_AFTER_MS.at(-1); ms += 100) {
      storage.loseDropped()
      await vi.advanceTimersByTimeAsync(100)
    }
  }

  // the data folder is full: the storage drops the draft, at once or a moment after it read back, and the draft
  // file cannot be written either
  test.each(['dropNow', 'dropLater'])('typing says 草稿无法保存 and stays in the page (%s)', async (mode) => {
    const storage = new DroppingStorage('keep')
    const page = await loadedPage({ storage })
    storage.mode = mode
    page.native.draftFilesFail = true
    page.editor.type('typed on a full disk')
    await page.list.trackChanges('typed on a full disk')
    await storageLoses(storage)
    const titles = page.notify.error.mock.calls.map(([notice]) => notice.title)
    expect(titles).toContain('草稿无法保存,关闭程序前请先保存文件:')
    expect(titles).toContain('文件列表无法保存:')
    expect(page.list.rowById('a')).toMatchObject({ NeedSave: true })
    await page.list.openFileEntry('b')
    await page.list.openFileEntry('a')
    expect(page.editor.value).toBe('typed on a full disk')
  })

  test('a draft the storage drops while its file can be written goes to the file, and the list says so', async () => {
    const storage = new DroppingStorage('keep')
    const page = await loadedPage({ storage })
    storage.mode = 'dropLater'
    page.editor.type('kept in a file')
    await page.list.trackChanges('kept in a file')
    storage.loseDropped()
    storage.mode = 'keep'
    await vi.advanceTimersByTimeAsync(RECHECK_AFTER_MS.at(-1))
    await settle()
    expect(page.native.draftFiles.get('a')).toBe('kept in a file')
    expect(storedList(storage)[0]).toMatchObject({ FileID: 'a', NeedSave: true, DraftInFile: true })
  })
})
