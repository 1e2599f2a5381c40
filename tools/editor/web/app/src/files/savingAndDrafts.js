import { ref } from 'vue'
import { isAbsolutePath } from './paths.js'
import { textSnapshot } from '../editor/textSnapshot.js'
import { sameDocument } from './sameDocument.js'
import {
  failureText,
  NOTICE_MS,
  RELATIVE_PATH_SAVE_TEXT,
  SAVE_FAILED_NOTICE,
  SAVE_FLASH_MS,
  WRITE_FAILED_LOG,
} from './texts.js'

// an emptied document is not tracked
function isEmptyText(text) {
  return text === '' || text === null || text === undefined
}

/**
 * Recording the shown row's edits (its dot and its draft) and saving it to its file.
 *
 * The component reports edits 800 ms after the user pauses. Whatever is newer than the last report is taken
 * directly from the component (`flushPendingEdit`) before anything replaces its content or ends the page, so
 * typing is never dropped by opening another row, removing a row or closing the window.
 *
 * The report after a pause takes a snapshot at once and has it converted in a worker thread where the component
 * can (`reportEdit`), so the page goes on taking keys meanwhile; what it records then stands for that snapshot,
 * and is dropped when anything newer was recorded since.
 *
 * @param {object} deps
 * @param {() => object|null} deps.getEditor
 * @param {ReturnType<import('./rowList.js').useRowList>} deps.rows
 * @param {ReturnType<import('./shownDocument.js').useShownDocument>} deps.shown
 * @param {ReturnType<import('./drafts.js').useDrafts>} deps.drafts
 * @param {object} deps.native   writeFileText
 * @param {{ error: Function }} deps.notify
 * @param {{ error: Function }} deps.log
 * @param {(fn: Function, ms: number) => unknown} deps.setTimer
 */
export function useSavingAndDrafts({ getEditor, rows, shown, drafts, native, notify, log, setTimer }) {
  const saveFlash = ref(false)
  let saveFlashTimer = 0
  // the report of a pause being converted, and the one report that follows it (see reportEdit)
  let reportRunning = null
  let reportAgain = null

  /**
   * Records an edit that the component has not reported yet: when the component's text changed since the page
   * last saw it, the shown row gets its draft and its dot now. Synchronous, so it can run right before the
   * content is replaced or the page ends.
   */
  function flushPendingEdit() {
    const editor = getEditor()
    const id = shown.shownId()
    if (!editor || id === null) return
    const { now, changed } = shown.snapshotSince(editor, shown.seenAt())
    if (!changed) return
    const text = shown.componentText(editor)
    if (text === null || text === '') return
    if (sameDocument(text, shown.seenText(editor))) {
      shown.remember(text, now)
      return
    }
    const row = rows.rowById(id)
    if (!row) return
    shown.remember(text, now)
    row.NeedSave = true
    drafts.write(row, text)
    rows.storeFileList()
  }

  /**
   * Keeps everything typed so far: the pending edit is recorded, and every draft write started so far and the save
   * running now, if any, have ended when the promise settles (before the window closes or the program ends).
   */
  function flushDrafts() {
    flushPendingEdit()
    return Promise.all([drafts.settled(), saving])
  }

  /**
   * The component's input callback: the text after the user's edits, 800 ms after the last one. The component
   * calls it with its text of that moment, so the text needs no second read unless the component changed since.
   */
  async function trackChanges(text) {
    const editor = getEditor()
    const id = shown.shownId()
    if (isEmptyText(text) || !editor || !rows.rowById(id)) return
    const reportedAt = textSnapshot(editor)
    await recordReport(editor, id, text, reportedAt, shown.nextOrder(), { readNewer: true })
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
    const id = shown.shownId()
    if (!editor || !rows.rowById(id)) return
    const reportedAt = textSnapshot(editor)
    if (reportedAt === null) return
    const order = shown.nextOrder()
    let text = null
    try {
      text = await editor.snapshotMarkdown?.(reportedAt)
    } catch {
      text = null
    }
    if (typeof text !== 'string') text = shown.convertedSnapshot(editor, reportedAt)
    if (text === null) {
      // the component's own read of its text now, as the component reports it without the page
      if (shown.shownId() === id) await trackChanges(shown.componentText(editor))
      return
    }
    if (isEmptyText(text)) return
    await recordReport(editor, id, text, reportedAt, order, { readNewer: false })
  }

  /**
   * Records the text of row `id` at the snapshot `reportedAt` (taken `order`th): its draft and dot against the
   * saved text. A report for a row no longer shown, or older than what was recorded since, changes nothing.
   * `readNewer`: typing after the report is read from the component and kept in the draft too.
   */
  async function recordReport(editor, id, text, reportedAt, order, { readNewer }) {
    const hash = await shown.documentDigest(text)
    // a report that outlived its row (another row opened meanwhile) was recorded by flushPendingEdit already
    if (shown.shownId() !== id || order < shown.seenOrder()) return
    const live = rows.rowById(id)
    if (!live) return
    if (hash !== shown.savedHash()) {
      live.NeedSave = true
      if (readNewer) {
        // typing after the report is kept in the draft too
        const { now, changed } = shown.snapshotSince(editor, reportedAt)
        const read = changed ? shown.componentText(editor) : text
        const current = read ?? text
        drafts.write(live, current)
        shown.remember(current, read === null ? null : now)
      } else {
        drafts.write(live, text)
        shown.remember(text, reportedAt, order)
      }
    } else {
      live.NeedSave = false
      drafts.remove(live)
      shown.remember(text, reportedAt, order)
    }
    rows.storeFileList()
  }

  function flashSaved() {
    saveFlash.value = true
    clearTimeout(saveFlashTimer)
    saveFlashTimer = setTimer(() => (saveFlash.value = false), SAVE_FLASH_MS)
  }

  // the save running now, if any: closing waits for it
  let saving = Promise.resolve()

  /** Ctrl+S: writes the open row's text to its file when it has unsaved changes. */
  function saveCurrentFile() {
    const run = saveShownText()
    saving = run.catch(() => {})
    return run
  }

  async function saveShownText() {
    const editor = getEditor()
    const row = rows.openRow()
    if (!row || !editor) return
    // only the row's own text is ever written to its file
    if (shown.shownId() !== row.FileID) return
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
    const text = shown.currentText(editor, textAt)
    if (text === null) return
    try {
      await native.writeFileText(path, text)
    } catch (error) {
      log.error(WRITE_FAILED_LOG, error)
      notify.error({ title: SAVE_FAILED_NOTICE + failureText(error), duration: NOTICE_MS.saveFailed })
      return
    }
    const hash = await shown.documentDigest(text)
    const live = rows.rowById(id)
    if (!live) return
    if (shown.shownId() === id) {
      shown.setSavedHash(hash)
      // typing that went on while the file was written stays unsaved, with its draft
      const { now: nowAt, changed } = shown.snapshotSince(editor, textAt)
      const now = changed ? shown.componentText(editor) : text
      if (now !== null && now !== '' && !sameDocument(now, text)) {
        live.NeedSave = true
        drafts.write(live, now)
        shown.remember(now, nowAt)
        flashSaved()
        rows.storeFileList()
        return
      }
      shown.remember(text, now !== null && sameDocument(now, text) ? nowAt : null)
    } else {
      const draft = await drafts.read(live).catch(() => null)
      if (draft !== null && !sameDocument(draft, text)) {
        flashSaved()
        rows.storeFileList()
        return
      }
    }
    live.NeedSave = false
    live.noFile = false
    drafts.remove(live)
    flashSaved()
    rows.storeFileList()
  }

  return { saveFlash, flushPendingEdit, flushDrafts, trackChanges, reportEdit, saveCurrentFile, flashSaved }
}
