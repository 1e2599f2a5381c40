import { ref, toRaw, watch } from 'vue'
import { emptyRow, rowsEdit, rowsFromUrl, urlFromRows } from './queryString.js'

export const METHOD_OPTIONS = Object.freeze([
  { label: 'GET', value: 'GET' },
  { label: 'POST', value: 'POST' },
  { label: 'WebSocket', value: 'WEBSOCKET' },
])

export const WEBSOCKET = 'WEBSOCKET'

/**
 * How long a request or connection attempt runs before the page looks busy (overlay, spinners, locked inputs).
 * A quick answer then replaces the old one without the page being redrawn twice in between: without a graphics
 * card every redraw of the blurred page holds the page for tens of milliseconds, and the answer waits for it.
 */
export const BUSY_LOOK_DELAY_MS = 150

/** Beyond this many new rows at once the table is given a new list rather than grown row by row. */
const ROWS_ADDED_ONE_BY_ONE = 256

/** Gives the table's row at the index the row's key and value, writing only what differs. */
function setRow(table, index, row) {
  const old = toRaw(table)[index]
  if (old.KEY !== row.KEY) table[index].KEY = row.KEY
  if (old.VALUE !== row.VALUE) table[index].VALUE = row.VALUE
}

/**
 * Makes a table hold the rows' keys and values, changing only the rows that differ, so that a keystroke in an
 * address with thousands of parameters redraws only what it changed. Notes are removed from every row.
 * @param {object[]} table the reactive table
 * @param {{ KEY: string, VALUE: string }[]} rows
 * @returns {object[]} the table, or a new list that takes its place (many rows added, as by a paste)
 */
function patchRows(table, rows) {
  const raw = toRaw(table)
  const kept = Math.min(raw.length, rows.length)
  for (let index = 0; index < kept; index++) {
    setRow(table, index, rows[index])
    if ('NOTE' in raw[index]) delete table[index].NOTE
  }
  if (raw.length > rows.length) table.splice(rows.length)
  if (rows.length - kept > ROWS_ADDED_ONE_BY_ONE) return raw.concat(rows.slice(kept))
  for (let at = kept; at < rows.length; at++) table.push(rows[at])
  return table
}

/**
 * Puts `rows` in place of `removed` rows of the table from index `at`, changing in place the rows that stay, and
 * removes the notes of all rows (as reading the whole address does).
 */
function spliceRows(table, { at, removed, rows }) {
  const raw = toRaw(table)
  const kept = Math.min(removed, rows.length)
  for (let offset = 0; offset < kept; offset++) setRow(table, at + offset, rows[offset])
  if (removed !== rows.length) table.splice(at + kept, removed - kept, ...rows.slice(kept))
  raw.forEach((row, index) => 'NOTE' in row && delete table[index].NOTE)
}

/**
 * The request editor of the current entry: the URL box text, the busy flag, and the two tables' row operations.
 * `busy` holds from the moment a request or connection attempt starts (clicks are ignored at once); `busyShown`,
 * what the page draws, follows it once it has held for BUSY_LOOK_DELAY_MS and ends with it.
 * @param {{ value: object | null }} currentEntry the entry shown (edits change it in memory)
 */
export function useRequestEditor(currentEntry) {
  const urlText = ref('')
  const busy = ref(false)
  const busyShown = ref(false)
  let lookTimer = null
  watch(
    busy,
    (value) => {
      clearTimeout(lookTimer)
      lookTimer = null
      if (!value) busyShown.value = false
      else if (!busyShown.value) lookTimer = setTimeout(() => (busyShown.value = busy.value), BUSY_LOOK_DELAY_MS)
    },
    { flush: 'sync' },
  )

  // The address the parameter table was last read from, while the table holds just what it gave: the next edit of
  // the box then reads only the pieces around the change.
  let tableRead = null
  const tableReadFrom = (entry) => {
    const table = toRaw(entry.BodyTableArr)
    const fresh = tableRead && tableRead.table === table && tableRead.length === table.length
    return fresh ? tableRead.text : null
  }

  /** Rebuilds the URL box from the parameter table (not for WebSocket entries). */
  function syncUrlFromBody() {
    tableRead = null
    const entry = currentEntry.value
    if (!entry || entry.selectValue === WEBSOCKET) return
    if (!entry.BodyTableArr || entry.BodyTableArr.length === 0) entry.BodyTableArr = [emptyRow()]
    const { base, url } = urlFromRows(entry.apiUrl, toRaw(entry.BodyTableArr)) // read only: no need to track
    entry.apiUrl = base
    urlText.value = url
  }

  /** Rebuilds the parameter table from the URL box; the box keeps the text as typed. */
  function syncBodyFromUrl() {
    const entry = currentEntry.value
    if (!entry) return
    entry.apiUrl = urlText.value
    if (entry.selectValue === WEBSOCKET) return
    const readFrom = Array.isArray(entry.BodyTableArr) ? tableReadFrom(entry) : null
    const edit = readFrom === null ? null : rowsEdit(readFrom, urlText.value, toRaw(entry.BodyTableArr))
    if (edit && edit.rows.length <= ROWS_ADDED_ONE_BY_ONE) spliceRows(entry.BodyTableArr, edit)
    else {
      const rows = rowsFromUrl(urlText.value)
      const table = Array.isArray(entry.BodyTableArr) ? patchRows(entry.BodyTableArr, rows) : rows
      if (table !== entry.BodyTableArr) entry.BodyTableArr = table
    }
    const table = toRaw(entry.BodyTableArr)
    tableRead = { table, length: table.length, text: urlText.value }
  }

  /** Shows an entry that was just selected. */
  function showEntry(entry) {
    tableRead = null
    urlText.value = entry.apiUrl ?? ''
    if (entry.selectValue !== WEBSOCKET) syncUrlFromBody()
  }

  const addRow = (table) => () => {
    tableRead = null
    currentEntry.value?.[table].push(emptyRow())
  }
  const removeRow = (table) => (index) => {
    tableRead = null
    currentEntry.value?.[table].splice(index, 1)
  }

  return {
    urlText,
    busy,
    busyShown,
    syncUrlFromBody,
    syncBodyFromUrl,
    showEntry,
    addHeaderRow: addRow('HeaderTableArr'),
    addBodyRow: addRow('BodyTableArr'),
    removeHeaderRow: removeRow('HeaderTableArr'),
    removeBodyRow: removeRow('BodyTableArr'),
  }
}
