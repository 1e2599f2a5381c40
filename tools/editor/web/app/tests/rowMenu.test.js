import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { makePage, MemoryStorage, row, settle, storedList } from './harness.js'
import { MISSING_FILE_TEXT } from '../src/files/texts.js'

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }))
afterEach(() => vi.useRealTimers())

const DL = '/home/user/Downloads'
const A = `${DL}/a.md`
const B = `${DL}/b.markdown`
const OUTSIDE = '/home/user/Desktop/c.md'

async function loadedPage(options = {}) {
  const page = makePage({
    files: { [A]: 'text of a', [B]: 'text of b', [OUTSIDE]: 'text of c' },
    stored: [row('a', A), row('b', B), row('c', OUTSIDE)],
    ...options,
  })
  page.list.loadStoredList()
  await settle()
  return page
}

const click = { clientX: 40, clientY: 60 }

describe('row menu', () => {
  test('a right-click checks the open row: its missing file is marked, the menu belongs to the clicked row', async () => {
    const page = await loadedPage()
    page.native.table.delete(A)
    await page.menu.showRowMenu(click, page.list.fileList.value[1], 1)
    expect(page.list.fileList.value[0].noFile).toBe(true)
    expect(page.editor.value).toBe(MISSING_FILE_TEXT)
    expect(page.menu.menuEntry.value.FileID).toBe('b')
    expect([page.menu.menuShown.value, page.menu.menuX.value, page.menu.menuY.value]).toEqual([true, 40, 60])

    await page.menu.copyFilePath() // the open row's path, not the clicked one's
    expect(page.native.writeClipboardText).toHaveBeenCalledWith(A)
  })

  test('remove from list: confirmed, the row goes, the first row opens, the file and the draft stay', async () => {
    const page = await loadedPage()
    page.storage.setItem('b', 'draft of b')
    await page.menu.showRowMenu(click, page.list.fileList.value[1], 1)
    page.menu.removeFromList(page.menu.menuEntry.value)
    await settle()
    expect(page.dialog.warning).toHaveBeenCalledWith(
      expect.objectContaining({ title: '提示', content: '确定要从列表中删除吗？', positiveText: '删了', negativeText: '留着吧' }),
    )
    expect(storedList(page.storage).map((r) => r.FileID)).toEqual(['a', 'c'])
    expect(page.native.table.has(B)).toBe(true)
    expect(page.storage.getItem('b')).toBe('draft of b')
    expect(page.editor.value).toBe('text of a')
  })

  describe('a row with unsaved changes (typing not yet reported included) is removed only when they are discarded', () => {
    async function removeTyped(confirm) {
      const page = await loadedPage({ confirm })
      page.editor.type('typed a moment ago')
      await page.menu.showRowMenu(click, page.list.fileList.value[0], 0)
      page.menu.removeFromList(page.menu.menuEntry.value)
      await settle()
      expect(page.dialog.warning).toHaveBeenCalledWith(
        expect.objectContaining({
          content: '该文件有未保存的修改,从列表中删除会丢弃这些修改。确定要删除吗？',
          positiveText: '丢弃修改并删除',
          negativeText: '保留',
        }),
      )
      return page
    }

    test('保留 keeps the row, its dot, its draft and the text shown', async () => {
      const page = await removeTyped(false)
      expect(storedList(page.storage)[0]).toMatchObject({ FileID: 'a', NeedSave: true })
      expect(page.storage.getItem('a')).toBe('typed a moment ago')
      expect(page.editor.value).toBe('typed a moment ago')
    })

    test('discarding removes the row with its draft', async () => {
      const page = await removeTyped(true)
      expect(storedList(page.storage).map((r) => r.FileID)).toEqual(['b', 'c'])
      expect(page.storage.getItem('a')).toBe(null)
    })
  })

  test('removing the last row empties the component', async () => {
    const page = await loadedPage({ stored: [row('a', A)] })
    await page.menu.showRowMenu(click, page.list.fileList.value[0], 0)
    page.menu.removeFromList(page.menu.menuEntry.value)
    await settle()
    expect(page.list.fileList.value).toEqual([])
    expect(page.editor.value).toBe('')
  })

  test('a row that moved since the right-click is neither removed nor deleted', async () => {
    const page = await loadedPage()
    await page.menu.showRowMenu(click, page.list.fileList.value[1], 1)
    page.list.fileList.value.splice(0, 1)
    page.menu.removeFromList(page.menu.menuEntry.value)
    page.menu.deleteFromDisk(page.menu.menuEntry.value)
    await settle()
    expect(page.log.log).toHaveBeenCalledWith('ID不一致')
    expect(page.native.removeFile).not.toHaveBeenCalled()
    expect(storedList(page.storage)).toHaveLength(3)
  })

  test('delete from disk removes file and row; a refused removal says so and keeps the row', async () => {
    const page = await loadedPage()
    await page.menu.showRowMenu(click, page.list.fileList.value[1], 1)
    page.menu.deleteFromDisk(page.menu.menuEntry.value)
    await settle()
    expect(page.native.table.has(B)).toBe(false)
    expect(storedList(page.storage).map((r) => r.FileID)).toEqual(['a', 'c'])

    expect(page.notify.error).not.toHaveBeenCalled()
  })

  // each refusal says why; the file and the row stay
  test.each([
    ['outside the folders it may touch', `forbidden path: ${OUTSIDE}`, { title: '无法从本地磁盘删除', content: '文件不在编辑器可以删除文件的文件夹(下载文件夹)内' }],
    ['gone', 'No such file or directory (os error 2)', { title: '系统找不到指定的文件,文件可能被清理或移动' }],
    ['refused by the system', 'Permission denied (os error 13)', { title: '从本地磁盘删除失败', content: 'Permission denied (os error 13)' }],
  ])('delete from disk of a file %s', async (_, failure, notice) => {
    const page = await loadedPage()
    page.native.removeFile.mockRejectedValueOnce(failure)
    await page.menu.showRowMenu(click, page.list.fileList.value[2], 2)
    page.menu.deleteFromDisk(page.menu.menuEntry.value)
    await settle()
    expect(page.notify.error.mock.calls).toEqual([[expect.objectContaining(notice)]])
    expect(storedList(page.storage).map((r) => r.FileID)).toEqual(['a', 'b', 'c'])
  })
})

describe('rename', () => {
  async function renameRow(page, index, typed) {
    await page.menu.showRowMenu(click, page.list.fileList.value[index], index)
    page.menu.beginRename()
    const offered = page.menu.renameText.value
    page.menu.renameText.value = typed
    await page.menu.commitRename()
    await settle()
    return offered
  }

  test('a ".markdown" name is offered without its ending, kept unchanged, and given it again', async () => {
    const page = await loadedPage()
    expect(await renameRow(page, 1, 'b')).toBe('b')
    expect(page.native.renameFile).not.toHaveBeenCalled()
    expect(page.menu.renamePending()).toBe(false)

    await renameRow(page, 1, 'plan')
    expect(page.native.renameFile).toHaveBeenCalledWith(B, `${DL}/plan.markdown`)
    expect(storedList(page.storage)[1]).toMatchObject({ FileID: 'b', FileName: 'plan.markdown', FilePath: `${DL}/plan.markdown` })
    expect(page.list.currentRow.value).toBe(1) // the renamed row opens
    expect(page.editor.value).toBe('text of b')
  })

  test('an empty name renames nothing', async () => {
    const page = await loadedPage()
    await renameRow(page, 0, '')
    expect(page.native.renameFile).not.toHaveBeenCalled()
    expect(page.list.renaming.value).toBe(false)
  })

  test('the open row with unsaved changes is written under its new name, typing not yet reported included', async () => {
    const page = await loadedPage()
    page.editor.type('changed')
    await page.list.trackChanges('changed')
    page.editor.type('changed and more') // not reported yet
    await renameRow(page, 0, 'renamed')
    expect(page.native.table.get(`${DL}/renamed.md`)).toBe('changed and more')
    expect(page.native.table.has(A)).toBe(false)
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)
  })

  test('a rename onto an existing file replaces nothing: the notice names that file, the row keeps its name', async () => {
    const page = await loadedPage({ files: { [A]: 'text of a', [B]: 'text of b', [`${DL}/b.md`]: 'other b' } })
    await renameRow(page, 0, 'b')
    expect(page.native.table.get(`${DL}/b.md`)).toBe('other b')
    expect(page.native.table.get(A)).toBe('text of a')
    expect(page.notify.warning).toHaveBeenCalledWith(expect.objectContaining({ title: '文件已存在', content: `${DL}/b.md` }))
    expect(storedList(page.storage)[0]).toMatchObject({ FileName: 'a.md', FilePath: A })
    expect(page.menu.renamePending()).toBe(true)
  })

  describe("a missing file's draft saved under a new name", () => {
    const RESCUED = `${DL}/rescued.md`
    async function missingRowWithDraft() {
      const page = await loadedPage({
        files: { [B]: 'text of b' },
        stored: [row('a', A, { NeedSave: true }), row('b', B)],
        storage: new MemoryStorage({ a: 'draft of a' }),
      })
      expect(page.list.fileList.value[0].noFile).toBe(true)
      return page
    }

    test('is written as a new file only, and the row is saved under that name', async () => {
      const page = await missingRowWithDraft()
      await renameRow(page, 0, 'rescued')
      expect(page.native.createFileText).toHaveBeenCalledWith(RESCUED, 'draft of a')
      expect(page.native.table.get(RESCUED)).toBe('draft of a')
      expect(storedList(page.storage)[0]).toMatchObject({ FileID: 'a', FileName: 'rescued.md', FilePath: RESCUED, NeedSave: false })
      expect(page.storage.getItem('a')).toBe(null)
      expect(page.menu.renamePending()).toBe(false)
    })

    test('a file that appears at the new name before the write stays whole: the write refuses, the draft is kept', async () => {
      const page = await missingRowWithDraft()
      const held = page.native.hold('create', RESCUED)
      const renaming = renameRow(page, 0, 'rescued')
      await vi.waitFor(() => expect(page.native.createFileText).toHaveBeenCalled())
      page.native.table.set(RESCUED, 'written by another program')
      held.resolve()
      await renaming
      expect(page.native.table.get(RESCUED)).toBe('written by another program')
      expect(page.native.writeFileText).not.toHaveBeenCalledWith(RESCUED, expect.anything())
      expect(page.notify.warning).toHaveBeenCalledWith(expect.objectContaining({ title: '文件已存在', content: RESCUED }))
      expect(storedList(page.storage)[0]).toMatchObject({ FileName: 'a.md', FilePath: A, NeedSave: true })
      expect(page.storage.getItem('a')).toBe('draft of a')
      expect(page.menu.renamePending()).toBe(true)
    })
  })

  test('a rename outside the folders the editor may touch says why, changes nothing and stays pending; Escape cancels it', async () => {
    const page = await loadedPage()
    await renameRow(page, 2, 'elsewhere')
    expect(page.native.renameFile).toHaveBeenCalledWith(OUTSIDE, '/home/user/Desktop/elsewhere.md')
    expect(page.menu.renamePending()).toBe(true)
    expect(page.menu.renameText.value).toBe('elsewhere')
    expect(page.list.renaming.value).toBe(true)
    expect(storedList(page.storage)[2].FilePath).toBe(OUTSIDE)
    expect(page.notify.error.mock.calls).toEqual([
      [expect.objectContaining({ title: '无法重命名', content: '文件不在编辑器可以重命名文件的文件夹(下载文件夹)内' })],
    ])

    await page.list.openFileEntry('b') // no row opens while the input is shown
    expect(page.list.currentRow.value).toBe(0)

    page.menu.cancelRename()
    expect([page.menu.renameText.value, page.menu.renameIndex.value, page.list.renaming.value]).toEqual([null, null, false])
    await page.list.openFileEntry('b')
    expect(page.list.currentRow.value).toBe(1)
  })
})

describe('file drops', () => {
  test('dropped pictures are embedded into the open text and tracked as its edit', async () => {
    const page = await loadedPage({
      files: { [A]: 'text of a', '/pics/p.png': 'PNG', '/pics/q.GIF': 'GIF' },
      stored: [row('a', A)],
    })
    await page.drops.dropped({ paths: ['/pics/p.png', '/pics/missing.jpg', '/pics/q.GIF'] })
    const inserted = page.editor.insertValue.mock.calls.map(([text]) => text)
    expect(inserted).toEqual([
      '\n\n![alt](data:application/octet-stream;base64,UE5H)\n\n',
      '\n\n![alt](data:application/octet-stream;base64,R0lG)\n\n',
    ])
    expect(page.list.fileList.value).toHaveLength(1)
  })

  test('new Markdown files are imported at once; refused ones hold the panel until a choice is made', async () => {
    const page = await loadedPage({
      files: { [A]: 'text of a', '/d/new.md': 'new', '/d/other.md': 'other' },
      stored: [row('a', A)],
    })
    page.drops.dragEntered({ position: { x: 1, y: 1 } })
    expect(page.drops.dropHover.value).toBe(true)
    await page.drops.dropped({ paths: ['/d/new.md'] })
    await settle()
    expect(page.drops.dropHover.value).toBe(false)
    expect(page.list.fileList.value.map((r) => r.FilePath)).toEqual([A, '/d/new.md'])

    await page.drops.dropped({ paths: [A, '/d/other.md', '/d/p.png'] })
    expect(page.drops.refusedPaths.value).toEqual([A, '/d/p.png'])
    expect(page.drops.importablePaths.value).toEqual(['/d/other.md'])
    expect(page.list.fileList.value).toHaveLength(2)

    await page.drops.importDropped()
    await settle()
    expect(page.list.fileList.value.map((r) => r.FilePath)).toEqual([A, '/d/new.md', '/d/other.md'])
    expect(page.drops.refusedPaths.value).toEqual([])

    await page.drops.dropped({ paths: [A] })
    page.drops.cancelDropImport()
    expect([page.drops.refusedPaths.value, page.drops.importablePaths.value]).toEqual([[], []])
  })
})
