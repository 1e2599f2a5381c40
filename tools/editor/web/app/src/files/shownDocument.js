import { ref } from 'vue'
import { isAbsolutePath } from './paths.js'
import { sameSnapshot, snapshotText, textSnapshot } from '../editor/textSnapshot.js'
import { failureText, LOAD_FAILED_NOTICE, MISSING_FILE_NOTICE, MISSING_FILE_TEXT, NOTICE_MS } from './texts.js'
import { withoutFinalLineBreaks } from './sameDocument.js'

/**
 * Which row's text the component shows, and what the page has seen of it.
 *
 * `shownId` is the FileID of the row whose own text (from its file or its draft) is in the component, or null
 * while a row is loading, while the component is empty and while it shows the missing-file text. Edits are only
 * ever recorded for that row, so a report that arrives late, or an edit made while another row is loading, never
 * lands in the wrong row's draft or file.
 *
 * While the component shows no row's own text (a row loading, a failed load, the missing-file text, no row at
 * all) it takes no input: typing there could belong to no row and would be lost.
 *
 * Reading the component's text converts the whole document, so the page keeps the text it last saw with a snapshot
 * of what the component converts it from (its editing area), and reads again only when that changed since. A
 * freshly filled row is not read back at all: its text is converted from the snapshot if it is ever needed.
 * Every snapshot the page records is numbered in order, so that a record standing for an older snapshot than the
 * last one recorded can be dropped.
 *
 * @param {object} deps
 * @param {() => object|null} deps.getEditor
 * @param {ReturnType<import('./rowList.js').useRowList>} deps.rows
 * @param {ReturnType<import('./drafts.js').useDrafts>} deps.drafts
 * @param {object} deps.native   existsOnDisk, readFileText
 * @param {{ error: Function }} deps.notify
 * @param {{ error: Function }} deps.log
 * @param {(text: string) => Promise<string>} deps.digest
 * @param {() => void} deps.beforeReplace keeps what was typed before the component's content is replaced
 * @param {() => boolean} deps.isRenaming no row opens while a rename is pending
 */
export function useShownDocument({ getEditor, rows, drafts, native, notify, log, digest, beforeReplace, isRenaming }) {
  const fileLoading = ref(false)

  // SHA-256 of the text last read from or written to the shown row's file; null: nothing counts as saved.
  let savedHash = null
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
  let inputRefused = false

  /** The text's digest as a document: line breaks at its end do not count (see sameDocument). */
  function documentDigest(text) {
    return digest(withoutFinalLineBreaks(text))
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

  /** Numbers a snapshot about to be taken for a record. */
  function nextOrder() {
    return ++snapshotsTaken
  }

  /**
   * The page saw `text` in the component at `mark` (null: the text is not known to be the component's; a null
   * text with a mark: whatever the component's text was at that mark). `order`: when that mark was taken, for a
   * mark taken before the latest await (by default, now).
   */
  function remember(text, mark, order = nextOrder()) {
    lastSeenText = text
    seenAt = mark
    seenOrder = order
  }

  /** The text of `snapshot`, converted on the page; null when it cannot be. */
  function convertedSnapshot(editor, snapshot) {
    try {
      return snapshotText(editor, snapshot)
    } catch {
      return null
    }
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

  /** Puts a text into the component that belongs to no row (empty, or the missing-file text); it takes no input. */
  function showForeignText(editor, text) {
    beforeReplace()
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

  function missingFileNotice() {
    notify.error({ title: MISSING_FILE_NOTICE, duration: NOTICE_MS.missingFile })
  }

  /**
   * The open row's file is gone: it turns red and the component says so, unless it shows the row's unsaved text,
   * which stays (it can still be saved, under another name too).
   */
  function markOpenRowMissing(row) {
    row.noFile = true
    missingFileNotice()
    beforeReplace()
    if (shownId === row.FileID && row.NeedSave === true) {
      rows.storeFileList()
      return
    }
    const editor = getEditor()
    if (editor) showForeignText(editor, MISSING_FILE_TEXT)
  }

  /** Loads a row into the component: its draft when it has one, else its file. */
  async function openFileEntry(id) {
    if (isRenaming()) return
    const { rowById, storeFileList } = rows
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
      rows.currentRow.value = rows.indexOfId(id)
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

  return {
    fileLoading,
    shownId: () => shownId,
    savedHash: () => savedHash,
    setSavedHash: (hash) => (savedHash = hash),
    seenAt: () => seenAt,
    seenOrder: () => seenOrder,
    nextOrder,
    documentDigest,
    refuseInput,
    componentText,
    snapshotSince,
    remember,
    convertedSnapshot,
    seenText,
    currentText,
    emptyComponent,
    markOpenRowMissing,
    openFileEntry,
  }
}
