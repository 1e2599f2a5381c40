import { computed, reactive, ref } from 'vue'
import { getCurrentWindow, invoke, listen } from '@larkspur/frame'
import { WINDOW_BLUR } from '@larkspur/frame/protocol'
import { quietly } from '@larkspur/chrome'
import {
  downloadCatalogueTool,
  externalCatalogueEntries,
  launchCatalogueTool,
  queryToolStatus,
  toolCatalogue,
  toolIdOf,
} from './toolCatalogue.js'
import {
  canDeleteTool as canDeleteWithStatus,
  progressPercent as percentOfRecord,
  progressText as textOfRecord,
  statusBadgeClass as badgeClassOfStatus,
  statusBadgeText as badgeTextOfStatus,
  toolMenuOptions,
} from './toolPresentation.js'
import { toolNotices } from './toolNotices.js'

export const DOWNLOAD_PROGRESS_EVENT = 'tool-download-progress'

const MISSING = Object.freeze({ installed: false, source: 'missing' })

/**
 * What the cards show of each tool: its status, its download's progress and which downloads run. It outlives the
 * Tools page: a download still running when the page is shown again shows as running, and its end shows on the
 * page then shown.
 */
export function toolStates() {
  return { statusById: reactive({}), progressById: reactive({}), downloading: reactive({}) }
}

const windowToolStates = toolStates()

/**
 * State and flows of the Tools page. The tools' states (toolStates) are the window's; the menu and the launch in
 * progress belong to one page instance. Flows that are still waiting for the native side when the page is left
 * finish on their own (their notices still show, since the notification service belongs to the App shell).
 *
 * @param {object} services
 * @param {{ create: Function }} services.notification the component library's notification service
 * @param {{ warning: Function }} services.dialog the component library's dialog service
 * @param {object} [services.catalogue] the catalogue whose cards the page shows
 * @param {Window} [services.target] the window whose blur hides the menu
 * @param {object} [services.states] the tools' states, the window's by default
 */
export function useToolsPage({ notification, dialog, catalogue = toolCatalogue, target = globalThis.window, states = windowToolStates }) {
  const notices = toolNotices(notification)
  const { statusById, progressById, downloading } = states
  const launchingId = ref(null)
  const menu = reactive({ shown: false, x: 0, y: 0, target: null })

  let left = false
  const unlisteners = []

  const statusOf = (entry) => statusById[toolIdOf(entry)]
  const progressOf = (entry) => progressById[toolIdOf(entry)]

  /** Asks the native side where the tool stands; a tool being downloaded keeps showing its download. */
  async function refreshToolStatus(entry, { evenWhileDownloading = false } = {}) {
    const id = toolIdOf(entry)
    let status
    try {
      status = await queryToolStatus(entry)
    } catch {
      status = { ...MISSING }
    }
    if (evenWhileDownloading || !downloading[id]) statusById[id] = status
  }

  async function refreshAllToolStatus() {
    await Promise.all(externalCatalogueEntries(catalogue).map(refreshToolStatus))
  }

  async function startToolDownload(entry) {
    const id = toolIdOf(entry)
    downloading[id] = true
    progressById[id] = { downloaded: 0 }
    statusById[id] = { installed: false, source: 'downloading' }
    try {
      const outcome = await downloadCatalogueTool(entry)
      if (outcome.mode === 'downloaded') {
        progressById[id] = { percent: 100 }
        await refreshToolStatus(entry, { evenWhileDownloading: true })
        notices.downloadFinished(entry)
        // The program starts when the native side reports it installed; this launch reports nothing.
        await launchCatalogueTool(entry)
      } else {
        statusById[id] = { ...MISSING }
        notices.downloadFailed()
      }
    } finally {
      delete downloading[id]
      delete progressById[id]
    }
  }

  async function onToolClick(entry) {
    if (!entry || entry.enable !== true) return
    const id = toolIdOf(entry)
    if (id === launchingId.value || downloading[id]) return
    launchingId.value = id
    const result = await launchCatalogueTool(entry)
    if (result.mode === 'missing') {
      launchingId.value = null
      await startToolDownload(entry)
      return
    }
    try {
      if (result.mode === 'error') notices.launchFailed(result.error)
      else if (result.mode === 'external') await refreshToolStatus(entry)
    } finally {
      launchingId.value = null
    }
  }

  function hideToolMenu() {
    menu.shown = false
  }

  function openToolMenu(event, entry) {
    event.preventDefault()
    event.stopPropagation()
    if (!entry || entry.enable !== true) return
    menu.target = entry
    menu.x = event.clientX
    menu.y = event.clientY
    menu.shown = true
  }

  const menuOptions = computed(() => (menu.target ? toolMenuOptions(menu.target, statusOf(menu.target)) : []))

  async function makeToolShortcut(entry) {
    try {
      const answer = await invoke('create_tool_shortcut', { toolId: toolIdOf(entry), shortcutName: entry.name })
      notices.shortcutMade(entry, answer)
    } catch (error) {
      notices.shortcutFailed(error)
    }
  }

  async function deleteToolFiles(entry) {
    try {
      await invoke('delete_tool', { toolId: toolIdOf(entry) })
    } catch (error) {
      notices.deleteFailed(error)
      return
    }
    statusById[toolIdOf(entry)] = { ...MISSING }
    await refreshToolStatus(entry)
    notices.toolDeleted(entry)
  }

  function confirmDeleteTool(entry) {
    const question = dialog.warning({
      title: '删除工具',
      content: `确认删除 ${entry.name}？这会删除已下载的工具文件和工具文件夹，之后状态会恢复为可下载。`,
      positiveText: '确认删除',
      negativeText: '取消',
      // The dialog stays open until the deletion has finished; meanwhile its confirm button is busy, so a second
      // click cannot delete the program a second time.
      onPositiveClick: async () => {
        if (question) question.loading = true
        await deleteToolFiles(entry)
      },
    })
    return question
  }

  function onToolMenuSelect(key) {
    hideToolMenu()
    const entry = menu.target
    if (!entry) return
    if (key === 'createShortcut') makeToolShortcut(entry)
    else if (key === 'deleteTool') confirmDeleteTool(entry)
  }

  function onDownloadProgress(event) {
    if (left) return
    const payload = event?.payload
    if (payload && typeof payload.toolId === 'string' && payload.toolId !== '') progressById[payload.toolId] = payload
  }

  // A subscription that stands only after the page was left is ended at once.
  async function subscribe(registration) {
    let unlisten
    try {
      unlisten = await registration()
    } catch {
      return
    }
    if (typeof unlisten !== 'function') return
    if (left) quietly(unlisten)
    else unlisteners.push(unlisten)
  }

  /** Runs when the page is mounted: status queries, then the blur listener and the two subscriptions. */
  async function start() {
    refreshAllToolStatus()
    target?.addEventListener('blur', hideToolMenu)
    await subscribe(() => getCurrentWindow().listen(WINDOW_BLUR, hideToolMenu))
    await subscribe(() => listen(DOWNLOAD_PROGRESS_EVENT, onDownloadProgress))
  }

  /** Runs when the page is left: removes the listeners; flows in progress finish on their own. */
  function stop() {
    left = true
    hideToolMenu()
    target?.removeEventListener('blur', hideToolMenu)
    for (const unlisten of unlisteners.splice(0)) quietly(unlisten)
  }

  return {
    catalogue,
    statusById,
    progressById,
    launchingId,
    menu,
    menuOptions,
    start,
    stop,
    refreshToolStatus,
    refreshAllToolStatus,
    onToolClick,
    startToolDownload,
    openToolMenu,
    hideToolMenu,
    onToolMenuSelect,
    makeToolShortcut,
    confirmDeleteTool,
    deleteToolFiles,
    canDeleteTool: (entry) => canDeleteWithStatus(entry, entry ? statusOf(entry) : undefined),
    statusBadgeText: (entry) => badgeTextOfStatus(statusOf(entry)),
    statusBadgeClass: (entry) => badgeClassOfStatus(statusOf(entry)),
    progressPercent: (entry) => percentOfRecord(progressOf(entry)),
    progressText: (entry) => textOfRecord(progressOf(entry)),
    isDownloadShown: (entry) => Boolean(entry && downloading[toolIdOf(entry)]),
  }
}
