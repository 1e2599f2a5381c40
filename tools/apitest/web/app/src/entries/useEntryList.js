import { ref } from 'vue'
import { loadStoredEntries, makeDemoEntry, makeNewEntry, writeStoredEntries } from './entryStore.js'

/**
 * The entry list of the left column and the entry shown on the right.
 * @param {object} options
 * @param {Storage} options.storage
 * @param {ReturnType<import('../notices.js').pageNotices>} options.notify
 * @param {string} options.demoUrl the demo entry's address
 * @param {() => void} options.leaveEntry runs first at every selection (closes the socket, clears the response)
 * @param {(entry: object) => void} options.showEntry runs when an entry becomes current (fills the URL box)
 * @param {(fn: Function, ms: number) => unknown} [options.setTimer]
 */
export function useEntryList({ storage, notify, demoUrl, leaveEntry, showEntry, setTimer = (fn, ms) => setTimeout(fn, ms) }) {
  const entryList = ref([])
  const currentIndex = ref(0)
  const currentEntry = ref(null)

  const stored = () => loadStoredEntries(storage, notify.storageReset)

  /** A click on a list row (also the selection after a save or a deletion). */
  function selectEntry(entry, index) {
    leaveEntry()
    if (!entry) return
    currentIndex.value = index
    currentEntry.value = entry
    showEntry(currentEntry.value)
  }

  /** Rebuilds the list from storage plus the unsaved entries and selects an entry. */
  function reloadEntries(id) {
    const storedEntries = stored()
    const list = [...storedEntries, ...entryList.value.filter((entry) => !entry.isave)]
    entryList.value = list
    const rows = entryList.value
    let index = -1
    if (id !== undefined) index = rows.findIndex((entry) => entry.id === id)
    else if (storedEntries.length > 0) index = storedEntries.length - 1
    else if (rows.length > 0) index = rows.length - 1
    if (index >= 0) selectEntry(rows[index], index)
    if (rows.length === 0) {
      rows.push(makeDemoEntry(demoUrl))
      selectEntry(rows[0], 0)
    }
  }

  function addEntry() {
    entryList.value.push(makeNewEntry())
    const index = entryList.value.length - 1
    selectEntry(entryList.value[index], index)
  }

  /**
   * Stores the list; a write that does not stick says why. One that is gone a moment after it read back leaves
   * the entries it held in the page as unsaved, so that they can be saved again.
   */
  function write(entries) {
    const written = writeStoredEntries(storage, entries, { dropped: keepDroppedEntries, setTimer })
    if (written.ok) return true
    notify.saveFailed(written.reason)
    return false
  }

  function keepDroppedEntries(reason) {
    const storedIds = new Set(stored().map((entry) => entry.id))
    for (const entry of entryList.value) if (!storedIds.has(entry.id)) entry.isave = false
    notify.saveFailed(reason)
  }

  /** "保存API": stores the current entry unless its id is stored already. */
  function saveEntry() {
    const entry = entryList.value[currentIndex.value]
    if (!entry) return
    const storedEntries = stored()
    if (storedEntries.some((other) => other.id === entry.id)) {
      notify.alreadySaved()
      return
    }
    entry.isave = true
    if (!write([...storedEntries, entry])) {
      entry.isave = false
      return
    }
    notify.saved()
    reloadEntries()
  }

  /** "保存修改": writes the current entry over its stored copy; other stored entries stay as stored. */
  function saveChanges() {
    const entry = entryList.value[currentIndex.value]
    if (!entry) return
    const storedEntries = stored().map((other) => (other?.id === entry.id ? entry : other))
    if (!write(storedEntries)) return
    notify.saved()
    reloadEntries(entry.id)
  }

  /** The row's delete confirmation. */
  function deleteEntry(entry) {
    if (entry.isave) {
      const storedEntries = stored()
      const at = storedEntries.findIndex((other) => other?.id === entry.id)
      if (at >= 0) {
        storedEntries.splice(at, 1)
        if (!write(storedEntries)) return
      }
      reloadEntries()
      return
    }
    const at = entryList.value.indexOf(entry)
    if (at >= 0) entryList.value.splice(at, 1)
    const last = entryList.value.length - 1
    if (last >= 0) selectEntry(entryList.value[last], last)
    else currentEntry.value = null
  }

  return { entryList, currentIndex, currentEntry, reloadEntries, addEntry, selectEntry, saveEntry, saveChanges, deleteEntry }
}
