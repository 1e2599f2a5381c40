// The file list and the drafts in the web storage that every window of the program shares.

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
 * Replaces the stored list (the old value is removed first). When the new value does not fit (the storage is
 * full), the old one is put back and the failure thrown.
 */
export function writeStoredFileList(storage, rows) {
  const text = JSON.stringify(rows)
  const old = storage.getItem(FILE_LIST_KEY)
  storage.removeItem(FILE_LIST_KEY)
  try {
    storage.setItem(FILE_LIST_KEY, text)
  } catch (error) {
    if (old !== null) storage.setItem(FILE_LIST_KEY, old)
    throw error
  }
}

/** A row's draft: the unsaved Markdown text stored under its bare FileID, or null. */
export function readDraft(storage, fileId) {
  return storage.getItem(fileId)
}

export function writeDraft(storage, fileId, text) {
  storage.setItem(fileId, text)
}

export function removeDraft(storage, fileId) {
  storage.removeItem(fileId)
}
