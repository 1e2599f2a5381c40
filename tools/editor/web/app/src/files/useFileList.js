import { ref } from 'vue'
import { newEntryId } from '@larkspur/entry-ids'
import { fileNameOf, isAbsolutePath, isMarkdownPath, normalizePathKey, PATH_SEPARATOR } from './paths.js'
import { sha256Hex } from './hash.js'
import { sameSnapshot, snapshotText, textSnapshot } from '../editor/textSnapshot.js'
import { readStoredFileList, writeStoredFileList } from './fileListStorage.js'
import { useDrafts } from './drafts.js'
import {
  BAD_FILE_NAME_NOTICE,
  BAD_FILE_NAME_TEXT,
  CREATE_FAILED_NOTICE,
  CREATED_NOTICE,
  failureText,
  isNameTaken,
  LIST_NOT_STORED_NOTICE,
  RELATIVE_PATH_SAVE_TEXT,
  FILE_EXISTS_NOTICE,
  LOAD_FAILED_NOTICE,
  MISSING_FILE_NOTICE,
  MISSING_FILE_TEXT,
  NEW_FILE_TEXT,
  NOTICE_MS,
  OPEN_DELAY_MS,
  READ_FAILED_NOTICE,
  SAVE_FAILED_NOTICE,
  SAVE_FLASH_MS,
  WRITE_FAILED_LOG,
} from './texts.js'

/**
 * Whether two texts are the same document: texts that differ only in line breaks at their end are. The editing
 * modes end the same document with different line breaks, so that a text saved in split view read back in the
 * WYSIWYG mode differed from the saved one: switching modes after a save must not leave the row changed.
 */
export function sameDocument(a, b) {
  return withoutFinalLineBreaks(a) === withoutFinalLineBreaks(b)
}

function withoutFinalLineBreaks(text) {
  return String(text).replace(/[\r\n]+$/, '')
}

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
 * The Editor page's file list, drafts and saving.
 *
 * Which text the component holds is tracked by `shownId`: the FileID of the row whose own text (from its file or
 * its draft) is in the component, or null while a row is loading, while the component is empty and while it shows
 * the missing-file text. Edits are only ever recorded for that row, so a report that arrives late, or an edit
 * made while another row is loading, never lands in the wrong row's draft or file.
 *
 * While the component shows no row's own text (a row loading, a failed load, the missing-file text, no row at
 * all) it takes no input: typing there could belong to no row and would be lost.
 *
 * The component reports edits 800 ms after the user pauses. Whatever is newer than the last report is taken
 * directly from the component (`flushPendingEdit`) before anything replaces its content or ends the page, so
 * typing is never dropped by opening another row, removing a row or closing the window.
 *
 * Reading the component's text converts the whole document, so the page keeps the text it last saw with a snapshot
 * of what the component converts it from (its editing area), and reads again only when that changed since. A
 * freshly filled row is not read back at all: its text is converted from the snapshot if it is ever needed.
 * The report after a pause takes a snapshot at once and has it converted in a worker thread where the component
 * can (`reportEdit`), so the page goes on taking keys meanwhile; what it records then stands for that snapshot,
 * and is dropped when anything newer was recorded since (every snapshot the page records is numbered in order).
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
  /** @type {import('vue').Ref<FileEntry[]>} */
  const fileList = ref([])
  const currentRow = ref(0)
  const fileLoading = ref(false)
  const renaming = ref(false)
  const saveFlash = ref(false)
  const newFileDialogShown = ref(false)
  const newFileName = ref(null)
  const nameTaken = ref(false)

  // SHA-256 of the text last read from or written to the shown row's file; null: nothing counts as saved.
  let savedHash = null
  // The row whose own text is in the component (see above), and the component's text as last seen by the page.
  let shownId = null
  // null: the text at seenAt, not converted yet (seenText converts it)
  let lastSeenText = ''
  // The component's snapshot at which lastSeenText was its text; null: not known to be its text.
  let seenAt = null
  // The order of the snapshots the page took to record, and the order of the one recorded last.
  let snapshotsTaken = 0
  let seenOrder = 0
  // Every open takes a ticket; an open whose ticket is no longer the newest stops touching the page.
  let openTicket = 0
  // the report of a pause being converted, and the one report that follows it (see reportEdit)
  let reportRunning = null
  let reportAgain = null
  let saveFlashTimer = 0
  // the component refuses input (see above)
  let inputRefused = false
  const drafts = useDrafts({ storage, native, notify, log })

  // The stored list is loaded once the component is ready; files that arrive before that wait for it.
  let firstLoadDone = false
  let resolveFirstLoad
  const firstLoad = new Promise((resolve) => (resolveFirstLoad = resolve))
  let loadSettled = false
  let waitingCalls = firstLoad.then(() => {
    loadSettled = true
  })
  let waitingCount = 0

  // the text's digest as a document: line breaks at its end do not count (see sameDocument)
  function documentDigest(text) {
    return digest(withoutFinalLineBreaks(text))
  }

  function rowById(id) {
    return fileList.value.find((row) => row.FileID === id) ?? null
  }

  // an emptied document is not tracked
  function isEmptyText(text) {
    return text === '' || text === null || text === undefined
  }

  function indexOfId(id) {
    return fileList.value.findIndex((row) => row.FileID === id)
  }

  function openRow() {
    return fileList.value[currentRow.value] ?? null
  }

  function storeFileList() {
    if (!firstLoadDone) return // the stored list is never written before it was first read
    try {
      writeStoredFileList(storage, fileList.value)
    } catch (error) {
      log.error(error)
      notify.error({ title: LIST_NOT_STORED_NOTICE, content: failureText(error), duration: NOTICE_MS.draftNotKept })
    }
  }

  /** The component takes input only while it shows a row's own text. */
  function refuseInput(editor, refuse) {
    if (inputRefused === refuse) return
    inputRefused = refuse
    try {
      if (refuse) editor.disabled?.()
      else editor.enable?.()
    } catch (error) {
      log.error(error)
    }
  }

  function missingFileNotice() {
    notify.error({ title: MISSING_FILE_NOTICE, duration: NOTICE_MS.missingFile })
  }

  function componentText(editor) {
    try {
      return editor.getValue()
    } catch {
      return null // not ready yet
    }
  }

  /**
   * The component's snapshot now (`now`), and whether its text can differ from its text at the snapshot `mark`
   * (`changed`, always without a mark). Reading the text changes nothing, so `now` still holds after a read.
   */
  function snapshotSince(editor, mark) {
    const now = textSnapshot(editor)
    return { now, changed: !sameSnapshot(mark, now) }
  }

  /**
   * The page saw `text` in the component at `mark` (null: the text is not known to be the component's; a null
   * text with a mark: whatever the component's text was at that mark). `order`: when that mark was taken, for a
   * mark taken before the latest await (by default, now).
   */
  function remember(text, mark, order = ++snapshotsTaken) {
    lastSeenText = text
    seenAt = mark
    seenOrder = order
  }

  /** The text the page last saw, converted from its snapshot the first time it is needed (null: cannot be). */
  function seenText(editor) {
    // null when it cannot be converted: whatever the component holds then counts as changed
    lastSeenText ??= convertedSnapshot(editor, seenAt)
    return lastSeenText
  }

  /**
   * The component's text at its snapshot `now`: the one last seen while nothing changed since, else read from
   * the component.
   */
  function currentText(editor, now) {
    if (sameSnapshot(seenAt, now)) return seenText(editor)
    return componentText(editor)
  }

  /**
   * Records an edit that the component has not reported yet: when the component's text changed since the page
   * last saw it, the shown row gets its draft and its dot now. Synchronous, so it can run right before the
   * content is replaced or the page ends.
   */
  function flushPendingEdit() {
    const editor = getEditor()
    if (!editor || shownId === null) return
    const { now, changed } = snapshotSince(editor, seenAt)
    if (!changed) return
    const text = componentText(editor)
    if (text === null || text === '') return
    if (sameDocument(text, seenText(editor))) {
      remember(text, now)
      return
    }
    const row = rowById(shownId)
    if (!row) return
    remember(text, now)
    row.NeedSave = true
    drafts.write(row, text)
    storeFileList()
  }

  /** Puts a text into the component that belongs to no row (empty, or the missing-file text); it takes no input. */
  function showForeignText(editor, text) {
    flushPendingEdit()
    shownId = null
    editor.setValue(text)
    remember(text, null)
    refuseInput(editor, true)
  }

  /** Empties the component (not reported as an edit); what was typed into it is kept first. */
  function emptyComponent() {
    const editor = getEditor()
    if (editor) showForeignText(editor, '')
  }

  /**
   * The open row's file is gone: it turns red and the component says so, unless it shows the row's unsaved text,
   * which stays (it can still be saved, under another name too).
   */
  function markOpenRowMissing(row) {
    row.noFile = true
    missingFileNotice()
    flushPendingEdit()
    if (shownId === row.FileID && row.NeedSave === true) {
      storeFileList()
      return
    }
    const editor = getEditor()
    if (editor) showForeignText(editor, MISSING_FILE_TEXT)
  }

  /**
   * Reads the stored list; when it has rows, the row at `index` (the first by default) opens 100 ms later.
   * @returns {Promise<void>} settles once that delayed open has finished
   */
  function refreshFileList(index) {
    hideMenu()
    const stored = readStoredFileList(storage)
    if (stored === null) return Promise.resolve()
    // a relative path of an older list: where it was relative to is not known, so its file counts as missing
    for (const row of stored) if (!isAbsolutePath(row.FilePath)) row.noFile = true
    fileList.value = stored
    if (stored.length === 0) return Promise.resolve()
    const row = stored[index ?? 0] ?? null
    return new Promise((resolve) => {
      setTimer(() => {
        openFileEntry(row?.FileID).then(resolve, resolve)
      }, OPEN_DELAY_MS)
    })
  }

  /** The component's ready callback: the first load of the stored list; files that waited for it run after it. */
  async function loadStoredList() {
    if (firstLoadDone) return refreshFileList()
    firstLoadDone = true
    const editor = getEditor()
    if (editor) refuseInput(editor, true)
    const loading = refreshFileList()
    try {
      await loading
    } finally {
      resolveFirstLoad()
    }
  }

  /** Runs `step` at once when the list is loaded; before that, after the first load, one after the other. */
  function afterFirstLoad(step) {
    if (loadSettled && waitingCount === 0) return step()
    waitingCount++
    const run = waitingCalls.then(() => step())
    const done = () => {
      waitingCount--
    }
    waitingCalls = run.then(done, done)
    return run
  }

  /** Loads a row into the component: its draft when it has one, else its file. */
  async function openFileEntry(id) {
    if (renaming.value) return
    const row = rowById(id)
    if (!row) {
      fileLoading.value = false
      return
    }
    fileLoading.value = true
    const editor = getEditor()
    if (!editor) {
      fileLoading.value = false
      return
    }
    const ticket = ++openTicket
    const superseded = () => ticket !== openTicket
    try {
      showForeignText(editor, '')
      currentRow.value = indexOfId(id)
      // a row without a draft shows its file: it is read while its existence is checked; a relative path (of
      // an older list) is never looked up, it would be taken against this start's folder
      const path = row.FilePath
      const absolute = isAbsolutePath(path)
      const reading = row.NeedSave === true || !absolute ? null : native.readFileText(path)
      reading?.catch(() => {}) // not looked at when the file turns out missing
      const exists = absolute && (await native.existsOnDisk(path))
      if (superseded()) return
      const live = rowById(id)
      if (!live) return
      let text = null
      if (live.NeedSave === true) {
        text = await drafts.read(live)
        if (superseded() || !rowById(id)) return
      }
      if (!exists) {
        // a missing file's draft is still shown, and can be saved (under another name too)
        if (text === null) {
          markOpenRowMissing(live)
          return
        }
        live.noFile = true
        missingFileNotice()
        storeFileList()
      } else if (live.noFile === true) {
        live.noFile = false
        storeFileList()
      }
      if (live.NeedSave === true && text === null) {
        live.NeedSave = false
        storeFileList()
      }
      const fromDraft = text !== null
      if (!fromDraft) text = await (reading !== null && live.FilePath === path ? reading : native.readFileText(live.FilePath))
      if (superseded()) return
      // a large text is converted for the component side by side while its hash is taken
      const [hash] = await Promise.all([fromDraft ? null : documentDigest(text), editor.prepareValue?.(text)])
      if (superseded() || !rowById(id)) return
      // a row of its own: the undo history starts afresh, so Undo never brings another file's text into it
      editor.setValue(text, true)
      savedHash = hash
      shownId = id
      refuseInput(editor, false)
      // the component normalises what it is given, so its text, not `text`, is what an untouched row holds;
      // reading it back would convert the whole document while the user waits, so only its snapshot is kept (the
      // component's snapshot of the fill: serialised once the document is shown)
      const mark = editor.filledSnapshot?.() ?? textSnapshot(editor)
      remember(mark === null ? text : null, mark)
    } catch (error) {
      if (superseded()) return
      notify.error({ title: LOAD_FAILED_NOTICE, content: failureText(error), duration: NOTICE_MS.loadFailed })
    } finally {
      if (!superseded()) fileLoading.value = false
    }
  }

  /**
   * The component's input callback: the text after the user's edits, 800 ms after the last one. The component
   * calls it with its text of that moment, so the text needs no second read unless the component changed since.
   */
  async function trackChanges(text) {
    const editor = getEditor()
    const id = shownId
    if (isEmptyText(text) || !editor || !rowById(id)) return
    const reportedAt = textSnapshot(editor)
    await recordReport(editor, id, text, reportedAt, ++snapshotsTaken, { readNewer: true })
  }

  /**
   * The component's report that the user paused, 800 ms after the last edit, when the page reads the text
   * itself: the snapshot taken now is converted to its text in a worker thread where the component can, else
   * here and now, as the component's own read would have. Typing after the report is left to its own report (or
   * to flushPendingEdit): reading it here would convert the whole document while the user types.
   */
  function reportEdit() {
    // one conversion at a time: in a large document each one holds copies of the whole text and takes seconds, so
    // pauses while one runs are made one report, of the text as it is once that one has ended
    if (reportRunning) {
      reportAgain ??= reportRunning.then(() => {
        reportAgain = null
        return reportEdit()
      })
      return reportAgain
    }
    reportRunning = recordPausedEdit().finally(() => {
      reportRunning = null
    })
    return reportRunning
  }

  async function recordPausedEdit() {
    const editor = getEditor()
    const id = shownId
    if (!editor || !rowById(id)) return
    const reportedAt = textSnapshot(editor)
    if (reportedAt === null) return
    const order = ++snapshotsTaken
    let text = null
    try {
      text = await editor.snapshotMarkdown?.(reportedAt)
    } catch {
      text = null
    }
    if (typeof text !== 'string') text = convertedSnapshot(editor, reportedAt)
    if (text === null) {
      // the component's own read of its text now, as the component reports it without the page
      if (shownId === id) await trackChanges(componentText(editor))
      return
    }
    if (isEmptyText(text)) return
    await recordReport(editor, id, text, reportedAt, order, { readNewer: false })
  }

  /** The text of `snapshot`, converted on the page; null when it cannot be. */
  function convertedSnapshot(editor, snapshot) {
    try {
      return snapshotText(editor, snapshot)
    } catch {
      return null
    }
  }

  /**
   * Records the text of row `id` at the snapshot `reportedAt` (taken `order`th): its draft and dot against the
   * saved text. A report for a row no longer shown, or older than what was recorded since, changes nothing.
   * `readNewer`: typing after the report is read from the component and kept in the draft too.
   */
  async function recordReport(editor, id, text, reportedAt, order, { readNewer }) {
    const hash = await documentDigest(text)
    // a report that outlived its row (another row opened meanwhile) was recorded by flushPendingEdit already
    if (shownId !== id || order < seenOrder) return
    const live = rowById(id)
    if (!live) return
    if (hash !== savedHash) {
      live.NeedSave = true
      if (readNewer) {
        // typing after the report is kept in the draft too
        const { now, changed } = snapshotSince(editor, reportedAt)
        const read = changed ? componentText(editor) : text
        const current = read ?? text
        drafts.write(live, current)
        remember(current, read === null ? null : now)
      } else {
        drafts.write(live, text)
        remember(text, reportedAt, order)
      }
    } else {
      live.NeedSave = false
      drafts.remove(live)
      remember(text, reportedAt, order)
    }
    storeFileList()
  }

  function flashSaved() {
    saveFlash.value = true
    clearTimeout(saveFlashTimer)
    saveFlashTimer = setTimer(() => (saveFlash.value = false), SAVE_FLASH_MS)
  }

  /** Ctrl+S: writes the open row's text to its file when it has unsaved changes. */
  // the save running now, if any: closing waits for it
  let saving = Promise.resolve()

  function saveCurrentFile() {
    const run = saveShownText()
    saving = run.catch(() => {})
    return run
  }

  async function saveShownText() {
    const editor = getEditor()
    const row = openRow()
    if (!row || !editor) return
    // only the row's own text is ever written to its file
    if (shownId !== row.FileID) return
    // typing the component has not reported yet (it reports after a pause) gives the row its dot first
    if (row.NeedSave !== true) flushPendingEdit()
    if (row.NeedSave !== true) return
    const id = row.FileID
    const path = row.FilePath
    if (!isAbsolutePath(path)) {
      notify.error({ title: SAVE_FAILED_NOTICE + RELATIVE_PATH_SAVE_TEXT, duration: NOTICE_MS.saveFailed })
      return
    }
    const textAt = textSnapshot(editor)
    const text = currentText(editor, textAt)
    if (text === null) return
    try {
      await native.writeFileText(path, text)
    } catch (error) {
      log.error(WRITE_FAILED_LOG, error)
      notify.error({ title: SAVE_FAILED_NOTICE + failureText(error), duration: NOTICE_MS.saveFailed })
      return
    }
    const hash = await documentDigest(text)
    const live = rowById(id)
    if (!live) return
    if (shownId === id) {
      savedHash = hash
      // typing that went on while the file was written stays unsaved, with its draft
      const { now: nowAt, changed } = snapshotSince(editor, textAt)
      const now = changed ? componentText(editor) : text
      if (now !== null && now !== '' && !sameDocument(now, text)) {
        live.NeedSave = true
        drafts.write(live, now)
        remember(now, nowAt)
        flashSaved()
        storeFileList()
        return
      }
      remember(text, now !== null && sameDocument(now, text) ? nowAt : null)
    } else {
      const draft = await drafts.read(live).catch(() => null)
      if (draft !== null && !sameDocument(draft, text)) {
        flashSaved()
        storeFileList()
        return
      }
    }
    live.NeedSave = false
    live.noFile = false
    drafts.remove(live)
    flashSaved()
    storeFileList()
  }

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
    currentRow,
    fileLoading,
    renaming,
    saveFlash,
    newFileDialogShown,
    newFileName,
    nameTaken,
    firstLoad,
    rowById,
    openRow,
    storeFileList,
    refreshFileList,
    loadStoredList,
    openFileEntry,
    trackChanges,
    reportEdit,
    saveCurrentFile,
    flashSaved,
    addMarkdownFile,
    appendFileEntry,
    importFromDialog,
    createMarkdownFile,
    flushPendingEdit,
    /** A row's draft (null: none); rejects when its file cannot be read. */
    readDraft: (row) => drafts.read(row),
    /** Settles once every draft file write started so far has ended. */
    draftsSettled: () => drafts.settled(),
    /** Resolves once the save running now, if any, has ended. */
    saveSettled: () => saving,
    emptyComponent,
    markOpenRowMissing,
    /** The FileID whose own text the component shows, or null. */
    shownFileId: () => shownId,
    savedHash: () => savedHash,
  }
}
