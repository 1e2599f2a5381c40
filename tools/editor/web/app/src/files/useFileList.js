import { ref } from 'vue'
import { newEntryId } from '@larkspur/entry-ids'
import { fileNameOf, isMarkdownPath, normalizePathKey, PATH_SEPARATOR } from './paths.js'
import { sha256Hex } from './hash.js'
import { useDrafts } from './drafts.js'
import { useRowList } from './rowList.js'
import { useShownDocument } from './shownDocument.js'
import { useSavingAndDrafts } from './savingAndDrafts.js'
import {
  BAD_FILE_NAME_NOTICE,
  BAD_FILE_NAME_TEXT,
  CREATE_FAILED_NOTICE,
  CREATED_NOTICE,
  failureText,
  isNameTaken,
  FILE_EXISTS_NOTICE,
  NEW_FILE_TEXT,
  NOTICE_MS,
  READ_FAILED_NOTICE,
  WRITE_FAILED_LOG,
} from './texts.js'

export { sameDocument } from './sameDocument.js'

/**
 * @typedef {object} FileEntry one row of the list
 * @property {string} FileID    made by newEntryId when the row is added; key of the row's draft
 * @property {string} FilePath  the absolute path as received (lists of older versions may hold relative ones: those
 *                              rows count as missing, since the folder they were relative to is not known)
 * @property {string} FileName  the last component of FilePath
 * @property {boolean} [NeedSave] the component's text differs from the saved text and a draft is stored
 * @property {boolean} [noFile]   the file was missing at the last check
 * @property {boolean} [DraftInFile] the draft is too large for the web storage and kept in a file (drafts.js)
 */

/**
 * The Editor page's file list, drafts and saving, made of three parts: the rows and their stored copy
 * (rowList.js), the row whose text the component shows (shownDocument.js), and recording edits and saving them
 * (savingAndDrafts.js). Adding files to the list (a start, the dialog, a drop, 新建) is here.
 *
 * @param {object} deps
 * @param {object} deps.native      the native side (files/native.js nativeSide)
 * @param {Storage} deps.storage    the program's web storage
 * @param {() => object|null} deps.getEditor the Markdown component, or null before it exists
 * @param {{ error: Function, warning: Function }} deps.notify the notification service
 * @param {{ log: Function, error: Function }} [deps.log] the developer console
 * @param {() => string} [deps.newId]
 * @param {(fn: Function, ms: number) => unknown} [deps.setTimer]
 * @param {() => void} [deps.hideMenu] hides the row menu
 * @param {(text: string) => Promise<string>} [deps.digest] the text's SHA-256 as hex
 */
export function useFileList({
  native,
  storage,
  getEditor,
  notify,
  log = console,
  newId = newEntryId,
  setTimer = (fn, ms) => setTimeout(fn, ms),
  hideMenu = () => {},
  digest = sha256Hex,
} = {}) {
  const renaming = ref(false)
  const newFileDialogShown = ref(false)
  const newFileName = ref(null)
  const nameTaken = ref(false)

  const drafts = useDrafts({ storage, native, notify, log, setTimer, moved: () => rows.storeFileList() })
  const rows = useRowList({
    storage,
    notify,
    log,
    setTimer,
    hideMenu,
    openEntry: (id) => shown.openFileEntry(id),
    beforeFirstLoad: () => {
      const editor = getEditor()
      if (editor) shown.refuseInput(editor, true)
    },
  })
  const shown = useShownDocument({
    getEditor,
    rows,
    drafts,
    native,
    notify,
    log,
    digest,
    beforeReplace: () => saving.flushPendingEdit(),
    isRenaming: () => renaming.value,
  })
  const saving = useSavingAndDrafts({ getEditor, rows, shown, drafts, native, notify, log, setTimer })
  const { fileList, rowById, afterFirstLoad, storeFileList } = rows
  const { openFileEntry } = shown

  /** A file reaching the page (start-up file, later start, dialog, drop): its row opens, added if needed. */
  function addMarkdownFile(path) {
    return afterFirstLoad(async () => {
      if (typeof path !== 'string' || path === '' || !isMarkdownPath(path)) return
      const key = normalizePathKey(path)
      const listed = fileList.value.find((row) => normalizePathKey(row.FilePath) === key)
      if (listed) {
        await openFileEntry(listed.FileID)
        return
      }
      await appendFileEntry(path)
    })
  }

  /** Adds a row for a readable file, opens it and stores the list. */
  async function appendFileEntry(path) {
    try {
      await native.readFileText(path)
    } catch (error) {
      notify.error({ title: READ_FAILED_NOTICE, content: failureText(error), duration: NOTICE_MS.readFailed })
      return
    }
    const row = { FileID: newId(), FilePath: path, FileName: fileNameOf(path) }
    fileList.value.push(row)
    const opening = openFileEntry(row.FileID)
    storeFileList()
    await opening
  }

  /** Button "导入": one Markdown file picked in the open-file dialog. */
  async function importFromDialog() {
    let picked
    try {
      picked = await native.openFileDialog({
        multiple: false,
        filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }],
      })
    } catch (error) {
      log.error(error)
      return
    }
    if (typeof picked === 'string' && picked !== '') await addMarkdownFile(picked)
  }

  /** A name 新建 refuses: one that is no single file name here. */
  function isRefusedName(name) {
    return name.includes('/') || name.includes('\0') || name === '.' || name === '..'
  }

  /**
   * Button "确认" of the new-file dialog: a new file in the Downloads folder, which is made when it is missing. A
   * refused name or a failed write keeps the dialog open with a notice; a new row shows its path in a notice.
   */
  function createMarkdownFile() {
    return afterFirstLoad(async () => {
      const name = (newFileName.value ?? '').trim()
      if (name === '') return
      nameTaken.value = fileList.value.some((row) => row.FileName === name + '.md')
      if (nameTaken.value) return
      if (isRefusedName(name)) {
        notify.error({ title: BAD_FILE_NAME_NOTICE, content: BAD_FILE_NAME_TEXT, duration: NOTICE_MS.badFileName })
        return
      }
      const failed = (error) => {
        log.error(WRITE_FAILED_LOG, error)
        notify.error({ title: CREATE_FAILED_NOTICE, content: failureText(error), duration: NOTICE_MS.createFailed })
      }
      let folder
      try {
        folder = await native.makeDownloadFolder()
      } catch (error) {
        failed(error)
        return
      }
      const path = folder + PATH_SEPARATOR + name + '.md'
      try {
        // never over another file, not even one that appeared a moment ago: the write refuses a taken name
        await native.createFileText(path, NEW_FILE_TEXT)
      } catch (error) {
        if (isNameTaken(error)) {
          notify.warning({ title: FILE_EXISTS_NOTICE, content: path, duration: NOTICE_MS.fileExists })
          return
        }
        failed(error)
        return
      }
      notify.success?.({ title: CREATED_NOTICE, content: path, duration: NOTICE_MS.created })
      const appending = appendFileEntry(path)
      newFileDialogShown.value = false
      newFileName.value = null
      await appending
    })
  }

  return {
    fileList,
    currentRow: rows.currentRow,
    fileLoading: shown.fileLoading,
    renaming,
    saveFlash: saving.saveFlash,
    newFileDialogShown,
    newFileName,
    nameTaken,
    firstLoad: rows.firstLoad,
    rowById,
    openRow: rows.openRow,
    storeFileList,
    refreshFileList: rows.refreshFileList,
    loadStoredList: rows.loadStoredList,
    openFileEntry,
    trackChanges: saving.trackChanges,
    reportEdit: saving.reportEdit,
    saveCurrentFile: saving.saveCurrentFile,
    flashSaved: saving.flashSaved,
    addMarkdownFile,
    appendFileEntry,
    importFromDialog,
    createMarkdownFile,
    flushPendingEdit: saving.flushPendingEdit,
    /** Records what was typed and settles once every draft write started so far has ended. */
    flushDrafts: saving.flushDrafts,
    /** The row's unsaved changes are thrown away: its draft goes from wherever it is. */
    discardDraft: (row) => {
      row.NeedSave = false
      drafts.remove(row)
    },
    /** A row's draft (null: none); rejects when its file cannot be read. */
    readDraft: (row) => drafts.read(row),
    /** Settles once every draft file write started so far has ended. */
    draftsSettled: () => drafts.settled(),
    emptyComponent: shown.emptyComponent,
    markOpenRowMissing: shown.markOpenRowMissing,
    /** The FileID whose own text the component shows, or null. */
    shownFileId: shown.shownId,
    savedHash: shown.savedHash,
  }
}
