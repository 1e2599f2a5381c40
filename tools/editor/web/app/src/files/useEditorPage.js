import { shallowRef } from 'vue'
import { contextMenuGuard, createDragWindow, installGuards, openWindow, usePin, windowButtons } from '@larkspur/chrome'
import { CLOSE_REQUESTED_EVENT } from '@larkspur/frame'
import { useFileList } from './useFileList.js'
import { useRowMenu } from './useRowMenu.js'
import { useRowTooltip } from './useRowTooltip.js'
import { useFileDrops } from './drops.js'
import { pastedPictures } from './pastedPictures.js'
import { SAVE_COPY_LEFT_NOTICE, SAVE_KEY_LOG } from './texts.js'
import { editorOptions } from '../editor/toolbar.js'
import { exportChoices } from '../editor/exportChoices.js'
import { PREVIEW_PATH_KEY, previewWindowOptions } from '../editor/previewOutline.js'
import { helpPageAddress } from '../settings.js'

export const OPEN_MARKDOWN_EVENT = 'open-markdown-file'
/** How long no key must come before a close asked for by the system goes on. */
export const KEYS_SETTLED_MS = 500

/** Ctrl or Meta with "s" as the key reports it (so not with Shift or Caps Lock). */
export function isSaveKey(event) {
  return (event.ctrlKey || event.metaKey) && event.key === 's'
}

/**
 * Everything the Editor page does, wired together: the file list and drafts, the row menu and rename, file
 * drops, the head bar, and the page's start-up.
 * @param {object} deps
 * @param {object} deps.native            files/native.js nativeSide
 * @param {Storage} deps.storage
 * @param {object} deps.notify            the notification service
 * @param {object} deps.dialog            the dialog service
 * @param {(options: object) => object} deps.createEditor creates the Markdown component on "#vditor"
 * @param {(event: string, handler: Function) => Promise<Function>} deps.listenEvent the frame's `listen`
 * @param {() => object} deps.currentWindow the page's own window handle
 * @param {object} [deps.log]
 * @param {(text: string) => Promise<string>} [deps.digest] the text's SHA-256 as hex (the webview's by default)
 */
export function useEditorPage({ native, storage, notify, dialog, createEditor, listenEvent, currentWindow, log = console, digest }) {
  const editorInstance = shallowRef(null)
  const getEditor = () => editorInstance.value
  let menu = null
  const files = useFileList({ native, storage, getEditor, notify, log, digest, hideMenu: () => menu?.hideMenu() })
  menu = useRowMenu({ files, native, notify, dialog, log })
  const tooltip = useRowTooltip({ menuShown: () => menu.menuShown.value })
  const drops = useFileDrops({ files, native, getEditor })
  const { pinned: pinnedOnTop, togglePin } = usePin({ pinned: shallowRef(false), currentWindow })
  const buttons = windowButtons({ closeEndsProgram: true, currentWindow })
  const dragWindow = createDragWindow(['windowControls', 'headtool'], currentWindow)
  const exports = exportChoices({ getEditor, fileName: () => files.openRow()?.FileName, notify })

  function createMarkdownEditor() {
    editorInstance.value = createEditor(
      editorOptions({
        getEditor,
        after: () => {
          exports.takeOverExportItem(getEditor())
          return files.loadStoredList()
        },
        input: (text) => files.trackChanges(text),
        // the text is read from a snapshot, in a worker thread where it can, so keys go on being taken meanwhile
        inputPaused: () => files.reportEdit(),
      }),
    )
  }

  // when the page last took a key: a close asked for right after typing waits until the keys still on their way
  // have reached the component
  let lastKeyAt = -Infinity

  function onKeydown(event) {
    if (isSaveKey(event)) {
      log.log(SAVE_KEY_LOG)
      files.saveCurrentFile()
      event.preventDefault()
      return
    }
    if (!menu.renamePending()) return
    if (event.key === 'Enter') menu.commitRename()
    else if (event.key === 'Escape') menu.cancelRename()
  }

  /**
   * Files named by later starts arrive as events; the start-up file is asked for once the listener is in place.
   * Later starts that came before the page listened reach it as soon as it does: they are added after the
   * start-up file, in the order the starts came.
   */
  async function receiveStartupFile() {
    // every file is added once the one before it is
    let adding = Promise.resolve()
    const add = (path) => {
      adding = adding.then(() => files.addMarkdownFile(path)).catch((error) => log.error(error))
      return adding
    }
    let early = []
    await listenEvent(OPEN_MARKDOWN_EVENT, ({ payload }) => (early ? early.push(payload) : add(payload)))
    let path = null
    try {
      path = await native.startupMarkdownPath()
    } finally {
      const handedOver = early
      early = null
      if (typeof path === 'string' && path !== '') add(path)
      for (const later of handedOver) add(later)
    }
    await adding
  }

  /**
   * A save cut short by a crash while it wrote a document in place left a whole copy of the old text in the data
   * folder: each start names every such copy until the user removes it.
   */
  async function tellLeftSaveCopies() {
    const copies = await native.leftSaveCopies()
    for (const copy of Array.isArray(copies) ? copies : [])
      notify.warning({ title: SAVE_COPY_LEFT_NOTICE, content: copy, duration: 0 })
  }

  /** Mounts the page: guards, the component, the document's handlers, drops and the start-up file. */
  function mount(target = globalThis.window) {
    installGuards({ contextMenu: contextMenuGuard }, target)
    createMarkdownEditor()
    target.document.addEventListener('click', () => menu.hideMenu())
    target.document.addEventListener('keydown', onKeydown)
    // before the component, which keeps some keys to itself
    target.addEventListener('keydown', () => (lastKeyAt = performance.now()), true)
    // before the component's own paste, which does nothing with a picture from another program
    target.document.addEventListener('paste', pastedPictures({ native, getEditor, log }), true)
    // whatever was typed since the component's last report is kept when the page goes
    target.addEventListener('pagehide', () => files.flushPendingEdit())
    drops.listenFileDrops(currentWindow()).catch((error) => log.error(error))
    // Alt+F4, the window manager's close and an ending signal close the window as the close button does, once
    // the keys typed before them have arrived (the system hands them over one by one)
    currentWindow()
      .listen(CLOSE_REQUESTED_EVENT, () => keysSettled().then(() => windowAction('close')))
      .catch((error) => log.error(error))
    exports.listen(currentWindow()).catch((error) => log.error(error))
    receiveStartupFile().catch((error) => log.error(error))
    tellLeftSaveCopies().catch((error) => log.error(error))
  }

  /** Resolves once no key has come for KEYS_SETTLED_MS. */
  async function keysSettled() {
    for (;;) {
      const quietFor = performance.now() - lastKeyAt
      if (quietFor >= KEYS_SETTLED_MS) return
      await new Promise((resolve) => setTimeout(resolve, KEYS_SETTLED_MS - quietFor))
    }
  }

  function openPreviewWindow() {
    const row = files.openRow()
    if (!row) return
    storage.removeItem(PREVIEW_PATH_KEY)
    storage.setItem(PREVIEW_PATH_KEY, row.FilePath)
    openWindow(previewWindowOptions(row))
  }

  function openHelpPage() {
    native.openInBrowser(helpPageAddress()).catch((error) => log.error(error))
  }

  function windowAction(action) {
    if (action === 'minimize') buttons.minimize()
    else if (action === 'toggleMaximize') buttons.toggleMaximize()
    else if (action === 'close') {
      // what was typed, a draft kept in a file and a save running now are stored before the program ends
      files.flushDrafts().then(() => buttons.close())
    }
  }

  return {
    editorInstance,
    files,
    menu,
    tooltip,
    drops,
    pinnedOnTop,
    togglePin,
    dragWindow,
    mount,
    onKeydown,
    receiveStartupFile,
    openPreviewWindow,
    openHelpPage,
    windowAction,
  }
}
