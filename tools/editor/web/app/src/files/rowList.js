import { ref } from 'vue'
import { isAbsolutePath } from './paths.js'
import { readStoredFileList, writeStoredFileList } from './fileListStorage.js'
import { failureText, LIST_NOT_STORED_NOTICE, NOTICE_MS, OPEN_DELAY_MS } from './texts.js'

/**
 * The rows of the file list and their copy in the web storage.
 *
 * The stored list is read once the component is ready (`loadStoredList`); it is never written before that first
 * read, and files that reach the page earlier wait for it (`afterFirstLoad`).
 *
 * @param {object} deps
 * @param {Storage} deps.storage
 * @param {{ error: Function }} deps.notify
 * @param {{ error: Function }} deps.log
 * @param {(id: string|undefined) => Promise<void>} deps.openEntry opens a row (the shown document's open)
 * @param {() => void} [deps.beforeFirstLoad] runs as the first load starts
 * @param {(fn: Function, ms: number) => unknown} deps.setTimer
 * @param {() => void} deps.hideMenu
 */
export function useRowList({ storage, notify, log, openEntry, beforeFirstLoad = () => {}, setTimer, hideMenu }) {
  /** @type {import('vue').Ref<import('./useFileList.js').FileEntry[]>} */
  const fileList = ref([])
  const currentRow = ref(0)

  let firstLoadDone = false
  let resolveFirstLoad
  const firstLoad = new Promise((resolve) => (resolveFirstLoad = resolve))
  let loadSettled = false
  let waitingCalls = firstLoad.then(() => {
    loadSettled = true
  })
  let waitingCount = 0

  function rowById(id) {
    return fileList.value.find((row) => row.FileID === id) ?? null
  }

  function indexOfId(id) {
    return fileList.value.findIndex((row) => row.FileID === id)
  }

  function openRow() {
    return fileList.value[currentRow.value] ?? null
  }

  /** Stores the list as it is; a write that fails or does not stick is told, the rows stay as they are. */
  function storeFileList() {
    if (!firstLoadDone) return // the stored list is never written before it was first read
    const notStored = (error) => {
      log.error(error)
      notify.error({ title: LIST_NOT_STORED_NOTICE, content: failureText(error), duration: NOTICE_MS.draftNotKept })
    }
    try {
      writeStoredFileList(storage, fileList.value, { dropped: notStored, setTimer })
    } catch (error) {
      notStored(error)
    }
  }

  /**
   * Reads the stored list; when it has rows, the row at `index` (the first by default) opens 100 ms later.
   * @returns {Promise<void>} settles once that delayed open has finished
   */
  function refreshFileList(index) {
    hideMenu()
    const stored = readStoredFileList(storage)
    if (stored === null) return Promise.resolve()
    // a relative path of an older list: where it was relative to is not known, so its file counts as missing
    for (const row of stored) if (!isAbsolutePath(row.FilePath)) row.noFile = true
    fileList.value = stored
    if (stored.length === 0) return Promise.resolve()
    const row = stored[index ?? 0] ?? null
    return new Promise((resolve) => {
      setTimer(() => {
        openEntry(row?.FileID).then(resolve, resolve)
      }, OPEN_DELAY_MS)
    })
  }

  /** The component's ready callback: the first load of the stored list; files that waited for it run after it. */
  async function loadStoredList() {
    if (firstLoadDone) return refreshFileList()
    firstLoadDone = true
    beforeFirstLoad()
    const loading = refreshFileList()
    try {
      await loading
    } finally {
      resolveFirstLoad()
    }
  }

  /** Runs `step` at once when the list is loaded; before that, after the first load, one after the other. */
  function afterFirstLoad(step) {
    if (loadSettled && waitingCount === 0) return step()
    waitingCount++
    const run = waitingCalls.then(() => step())
    const done = () => {
      waitingCount--
    }
    waitingCalls = run.then(done, done)
    return run
  }

  return {
    fileList,
    currentRow,
    firstLoad,
    rowById,
    indexOfId,
    openRow,
    storeFileList,
    refreshFileList,
    loadStoredList,
    afterFirstLoad,
  }
}
