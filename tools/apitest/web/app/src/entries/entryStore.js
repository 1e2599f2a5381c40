import { newEntryId } from '@larkspur/entry-ids'
import { writeVerified } from '@larkspur/stored-writes'
import { emptyRow } from '../request/queryString.js'

// The request entries are kept in the page's local web storage under one key, as the compact JSON text of the
// whole list; the whole list is written each time.
export const ENTRY_STORAGE_KEY = 'LARKSPUR_API_TEST_DATA'

/** A new entry of "添加API" (members in the order they are stored). */
export function makeNewEntry(makeId = newEntryId) {
  return {
    id: makeId(),
    isave: false,
    name: 'New Api Test',
    apiUrl: '',
    selectValue: 'GET',
    BodyTableArr: [emptyRow()],
    HeaderTableArr: [emptyRow()],
  }
}

/** The demo entry made when the list is empty; it is stored only when the user saves it. */
export function makeDemoEntry(apiUrl, makeId = newEntryId) {
  return {
    id: makeId(),
    name: '演示API',
    apiUrl,
    selectValue: 'GET',
    isave: false,
    HeaderTableArr: [{ KEY: 'Content-Type', VALUE: 'application/json' }],
    BodyTableArr: [emptyRow()],
  }
}

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value)
const isText = (value) => typeof value === 'string'
const isTable = (value) => Array.isArray(value) && value.every(isObject)

/** Whether a stored element is an entry the page can show: an object with the entry's fields of their kinds. */
export function isStoredEntry(value) {
  return (
    isObject(value) &&
    isText(value.id) &&
    isText(value.name) &&
    isText(value.apiUrl) &&
    isText(value.selectValue) &&
    isTable(value.BodyTableArr) &&
    isTable(value.HeaderTableArr)
  )
}

/**
 * The stored entries. A missing key, or JSON that is no array, gives none (the text stays); text that is no
 * JSON is removed and reported; elements that are no entries are dropped, the rest written back, and reported.
 * @param {Storage} storage
 * @param {() => void} onCorrupt shows the reset notice
 */
export function loadStoredEntries(storage, onCorrupt) {
  const text = storage.getItem(ENTRY_STORAGE_KEY)
  if (!text) return []
  let value
  try {
    value = JSON.parse(text)
  } catch {
    storage.removeItem(ENTRY_STORAGE_KEY)
    onCorrupt()
    return []
  }
  if (!Array.isArray(value)) return []
  const entries = value.filter(isStoredEntry)
  if (entries.length < value.length) {
    writeStoredEntries(storage, entries)
    onCorrupt()
  }
  return entries
}

/**
 * Writes the whole list under the key and reads it back (see writeVerified: `later.dropped` hears of a write that
 * is gone a moment after it read back).
 * @returns {{ ok: true } | { ok: false, reason: string }}
 */
export function writeStoredEntries(storage, entries, later) {
  return writeVerified(storage, ENTRY_STORAGE_KEY, JSON.stringify(entries), later)
}
