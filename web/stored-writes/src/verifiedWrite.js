// Writes to the page's web storage that are read back. The webview's storage can drop a write without raising: on
// a full or read-only data folder the value reads back at first and is gone a moment later, once the storage
// process failed to keep it. A value is only taken as stored when reading it gives it back, at once and again
// after those moments.

/** The reason given when the storage took a value without raising but does not give it back. */
export const WRITE_DROPPED_REASON = '本地存储未能写入数据(磁盘空间已满或数据文件夹不可写)'
/** The reason given when the storage refused a value for its size. */
export const STORAGE_FULL_REASON = '本地存储空间已满'
/** When a written value is read back again (milliseconds after the write). */
export const RECHECK_AFTER_MS = [500, 2000]

function refusalReason(error) {
  if (error?.name === 'QuotaExceededError') return STORAGE_FULL_REASON
  if (typeof error === 'string') return error
  return typeof error?.message === 'string' && error.message !== '' ? error.message : String(error)
}

/** Whether `key` holds `value` now (a storage that cannot be read holds nothing). */
export function holds(storage, key, value) {
  try {
    return storage.getItem(key) === value
  } catch {
    return false
  }
}

// storage -> key -> the value last written through writeVerified: a later check of an older value stands down
const lastWritten = new WeakMap()

function remember(storage, key, value) {
  let keys = lastWritten.get(storage)
  if (!keys) lastWritten.set(storage, (keys = new Map()))
  keys.set(key, value)
}

function isLatest(storage, key, value) {
  return lastWritten.get(storage)?.get(key) === value
}

/**
 * Stores `value` under `key` and reads it back.
 *
 * With `dropped`, the value is read back again after each of RECHECK_AFTER_MS; when it is gone while it is still
 * the newest value written under its key (through this function), `dropped(reason)` runs, once.
 *
 * @param {Storage} storage
 * @param {string} key
 * @param {string} value
 * @param {object} [later]
 * @param {(reason: string) => void} [later.dropped]
 * @param {(fn: Function, ms: number) => unknown} [later.setTimer]
 * @returns {{ ok: true } | { ok: false, reason: string, quota: boolean }} `quota`: the storage refused it for its
 *   size (a smaller value may still fit)
 */
export function writeVerified(storage, key, value, { dropped, setTimer = (fn, ms) => setTimeout(fn, ms) } = {}) {
  remember(storage, key, value)
  try {
    storage.setItem(key, value)
  } catch (error) {
    return { ok: false, reason: refusalReason(error), quota: error?.name === 'QuotaExceededError' }
  }
  if (!holds(storage, key, value)) return { ok: false, reason: WRITE_DROPPED_REASON, quota: false }
  if (dropped) {
    let told = false
    for (const ms of RECHECK_AFTER_MS) {
      setTimer(() => {
        if (told || !isLatest(storage, key, value) || holds(storage, key, value)) return
        told = true
        dropped(WRITE_DROPPED_REASON)
      }, ms)
    }
  }
  return { ok: true }
}

/** Removes `key`; a later check of a value written under it before stands down. */
export function removeStored(storage, key) {
  lastWritten.get(storage)?.delete(key)
  storage.removeItem(key)
}
