// The file list and the drafts in the web storage that every window of the program shares. Every write is read
// back (writeVerified): the webview's storage can drop one without raising.
import { removeStored, writeVerified } from '@larkspur/stored-writes'

export const FILE_LIST_KEY = 'Larkspur_Editor_FileList'

/** The stored list, or null when the key is absent or its value is not a JSON array. */
export function readStoredFileList(storage) {
  const raw = storage.getItem(FILE_LIST_KEY)
  if (raw === null) return null
  try {
    const parsed = JSON.parse(raw)
    return Array.isArray(parsed) ? parsed.filter((row) => row && typeof row.FileID === 'string') : null
  } catch {
    return null
  }
}

/**
 * Replaces the stored list (the old value is removed first). When the new value is not kept (the storage is full,
 * or dropped it), the old one is put back and the reason thrown. `later.dropped` hears of a list that is gone a
 * moment after it read back.
 */
export function writeStoredFileList(storage, rows, later) {
  const text = JSON.stringify(rows)
  const old = storage.getItem(FILE_LIST_KEY)
  storage.removeItem(FILE_LIST_KEY)
  const written = writeVerified(storage, FILE_LIST_KEY, text, later)
  if (written.ok) return
  if (old !== null) writeVerified(storage, FILE_LIST_KEY, old)
  throw new Error(written.reason)
}

/** A row's draft: the unsaved Markdown text stored under its bare FileID, or null. */
export function readDraft(storage, fileId) {
  return storage.getItem(fileId)
}

/**
 * Stores a row's draft and reads it back (see writeVerified).
 * @returns {{ ok: true } | { ok: false, reason: string }}
 */
export function writeDraft(storage, fileId, text, later) {
  return writeVerified(storage, fileId, text, later)
}

export function removeDraft(storage, fileId) {
  removeStored(storage, fileId)
}
