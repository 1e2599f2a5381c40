import { readDraft, removeDraft, writeDraft } from './fileListStorage.js'
import { DRAFT_NOT_KEPT_NOTICE, failureText, NOTICE_MS } from './texts.js'

/**
 * The rows' drafts. A draft lives in the web storage under its row's FileID; one that does not fit there (the
 * storage holds about 5 MiB for the whole program, two bytes a character once any text is not Latin-1) is kept in
 * a file under the program's data folder instead, and its row says so (`DraftInFile`, stored with the list).
 * Writing a file takes a native round trip: the newest text of such a draft is also held here, so that opening
 * the row at once, or after a failed write, shows it. When even the file cannot be written the user is told, and
 * the text stays here for as long as the page lives.
 *
 * File operations of one row run one after the other, so an older text never lands after a newer one.
 *
 * @param {object} deps
 * @param {Storage} deps.storage
 * @param {object} deps.native   writeDraftFile, readDraftFile, removeDraftFile
 * @param {{ error: Function }} deps.notify
 * @param {{ error: Function }} deps.log
 * @param {(row: object) => void} [deps.moved] a draft went to its file after it was dropped by the storage
 * @param {(fn: Function, ms: number) => unknown} [deps.setTimer]
 */
export function useDrafts({ storage, native, notify, log, moved = () => {}, setTimer }) {
  /** FileID -> the newest text of a draft kept in a file */
  const fileTexts = new Map()
  /** FileID -> the last file operation of that row */
  const fileSteps = new Map()

  function inOrder(id, step) {
    const previous = fileSteps.get(id) ?? Promise.resolve()
    const next = previous.then(step)
    fileSteps.set(id, next)
    next.finally(() => {
      if (fileSteps.get(id) === next) fileSteps.delete(id)
    })
    return next
  }

  function notKept(error) {
    log.error(error)
    notify.error({ title: DRAFT_NOT_KEPT_NOTICE, content: failureText(error), duration: NOTICE_MS.draftNotKept })
  }

  function toFile(row, text) {
    const id = row.FileID
    row.DraftInFile = true
    fileTexts.set(id, text)
    return inOrder(id, async () => {
      // only the newest text is written; a newer write queued behind this one writes its own
      if (fileTexts.get(id) !== text) return
      try {
        await native.writeDraftFile(id, text)
      } catch (error) {
        notKept(error)
      }
    })
  }

  function dropFile(row) {
    const id = row.FileID
    row.DraftInFile = false
    fileTexts.delete(id)
    inOrder(id, () => native.removeDraftFile(id).catch((error) => log.error(error)))
  }

  /** Keeps a row's draft: in the web storage when it fits there, else in its file. Synchronous to the caller. */
  function write(row, text) {
    const dropped = () => {
      toFile(row, text)
      moved(row)
    }
    const written = writeDraft(storage, row.FileID, text, { dropped, setTimer })
    if (!written.ok) {
      // the storage is full or dropped it: the older draft there goes, the new one goes to a file
      removeDraft(storage, row.FileID)
      toFile(row, text)
      return
    }
    if (row.DraftInFile === true) dropFile(row)
  }

  /**
   * A row's draft, or null when it has none. Rejects when its file cannot be read, so that a draft is never
   * taken for missing.
   */
  async function read(row) {
    if (row.DraftInFile !== true) return readDraft(storage, row.FileID)
    if (fileTexts.has(row.FileID)) return fileTexts.get(row.FileID)
    await fileSteps.get(row.FileID)
    if (fileTexts.has(row.FileID)) return fileTexts.get(row.FileID)
    return native.readDraftFile(row.FileID)
  }

  /** The draft is saved or undone: it goes from wherever it is. */
  function remove(row) {
    removeDraft(storage, row.FileID)
    if (row.DraftInFile === true) dropFile(row)
  }

  /** Settles when every file write started so far has ended (before the program ends). */
  function settled() {
    return Promise.allSettled([...fileSteps.values()])
  }

  return { write, read, remove, settled }
}
