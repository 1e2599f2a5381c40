import { ref } from 'vue'
import { emptyRow, rowsFromUrl, urlFromRows } from './queryString.js'

export const METHOD_OPTIONS = Object.freeze([
  { label: 'GET', value: 'GET' },
  { label: 'POST', value: 'POST' },
  { label: 'WebSocket', value: 'WEBSOCKET' },
])

export const WEBSOCKET = 'WEBSOCKET'

/**
 * The request editor of the current entry: the URL box text, the busy flag, and the two tables' row operations.
 * @param {{ value: object | null }} currentEntry the entry shown (edits change it in memory)
 */
export function useRequestEditor(currentEntry) {
  const urlText = ref('')
  const busy = ref(false)

  /** Rebuilds the URL box from the parameter table (not for WebSocket entries). */
  function syncUrlFromBody() {
    const entry = currentEntry.value
    if (!entry || entry.selectValue === WEBSOCKET) return
    if (!entry.BodyTableArr || entry.BodyTableArr.length === 0) entry.BodyTableArr = [emptyRow()]
    const { base, url } = urlFromRows(entry.apiUrl, entry.BodyTableArr)
    entry.apiUrl = base
    urlText.value = url
  }

  /** Rebuilds the parameter table from the URL box; the box keeps the text as typed. */
  function syncBodyFromUrl() {
    const entry = currentEntry.value
    if (!entry) return
    entry.apiUrl = urlText.value
    if (entry.selectValue === WEBSOCKET) return
    entry.BodyTableArr = rowsFromUrl(urlText.value)
  }

  /** Shows an entry that was just selected. */
  function showEntry(entry) {
    urlText.value = entry.apiUrl ?? ''
    if (entry.selectValue !== WEBSOCKET) syncUrlFromBody()
  }

  const addRow = (table) => () => currentEntry.value?.[table].push(emptyRow())
  const removeRow = (table) => (index) => currentEntry.value?.[table].splice(index, 1)

  return {
    urlText,
    busy,
    syncUrlFromBody,
    syncBodyFromUrl,
    showEntry,
    addHeaderRow: addRow('HeaderTableArr'),
    addBodyRow: addRow('BodyTableArr'),
    removeHeaderRow: removeRow('HeaderTableArr'),
    removeBodyRow: removeRow('BodyTableArr'),
  }
}
