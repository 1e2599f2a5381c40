import { ref } from 'vue'
import { DRAG_DROP, DRAG_ENTER, DRAG_LEAVE } from '@larkspur/frame/protocol'
import { isMarkdownPath, isPicturePath } from './paths.js'
import { insertBlock } from '../editor/insertions.js'

/**
 * Sorts dropped paths for the import panel. A Markdown path is refused once for every listed row with exactly
 * that path (same text, same letter case); any other path is refused. The rest may be imported, in drop order.
 * @param {string[]} paths
 * @param {{ FilePath: string }[]} rows
 * @returns {{ refused: string[], importable: string[] }}
 */
export function classifyDrop(paths, rows) {
  const refused = []
  for (const path of paths) {
    if (isMarkdownPath(path)) {
      for (const row of rows) if (row.FilePath === path) refused.push(path)
    } else {
      refused.push(path)
    }
  }
  const importable = paths.filter((path) => !refused.includes(path))
  return { refused, importable }
}

/** The Base64 text of bytes. */
export function bytesToBase64(bytes) {
  let binary = ''
  const chunk = 0x8000
  for (let start = 0; start < bytes.length; start += chunk) {
    binary += String.fromCharCode.apply(null, bytes.subarray(start, start + chunk))
  }
  return btoa(binary)
}

/** The Markdown that embeds a picture's bytes as a data address without a media type. */
export function pictureMarkdown(bytes) {
  return '![alt](data:application/octet-stream;base64,' + bytesToBase64(bytes) + ')'
}

/**
 * Files dropped onto the window: Markdown files go through the import panel, pictures are embedded into the
 * open text.
 * @param {object} deps
 * @param {ReturnType<import('./useFileList.js').useFileList>} deps.files
 * @param {object} deps.native   readFileBytes(path) -> Uint8Array
 * @param {() => object|null} deps.getEditor
 */
export function useFileDrops({ files, native, getEditor }) {
  const dropHover = ref(false)
  const importablePaths = ref([])
  const refusedPaths = ref([])
  const importBusy = ref(false)

  function clearPanel() {
    importablePaths.value = []
    refusedPaths.value = []
  }

  function dragEntered(payload) {
    // the frame reports drags of files only; a payload that names its paths must name at least one
    if (Array.isArray(payload?.paths) && payload.paths.length === 0) return
    dropHover.value = true
    clearPanel()
  }

  function dragLeft() {
    dropHover.value = false
  }

  async function embedPicture(path) {
    let bytes
    try {
      bytes = await native.readFileBytes(path)
    } catch {
      return // a picture that cannot be read is skipped
    }
    const editor = getEditor()
    if (!editor) return
    try {
      insertBlock(editor, pictureMarkdown(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes)))
    } catch {
      // the component is not ready yet
    }
  }

  function dropped(payload) {
    dropHover.value = false
    const paths = Array.isArray(payload?.paths) ? payload.paths.filter((path) => typeof path === 'string') : []
    if (paths.length === 0) return Promise.resolve()
    if (paths.every(isPicturePath)) return Promise.all(paths.map(embedPicture))
    const { refused, importable } = classifyDrop(paths, files.fileList.value)
    importablePaths.value = importable
    refusedPaths.value = refused
    if (refused.length === 0) return importDropped()
    return Promise.resolve()
  }

  /** Starts the import of every importable path, in order, and closes the panel. */
  function importDropped() {
    importBusy.value = true
    const started = importablePaths.value.map((path) => files.addMarkdownFile(path))
    importBusy.value = false
    clearPanel()
    return Promise.allSettled(started)
  }

  function cancelDropImport() {
    clearPanel()
  }

  /** Registers the window's drag-and-drop listeners on the page's own window handle. */
  async function listenFileDrops(win) {
    await Promise.all([
      win.listen(DRAG_ENTER, ({ payload }) => dragEntered(payload)),
      win.listen(DRAG_LEAVE, () => dragLeft()),
      win.listen(DRAG_DROP, ({ payload }) => dropped(payload)),
    ])
  }

  return {
    dropHover,
    importablePaths,
    refusedPaths,
    importBusy,
    dragEntered,
    dragLeft,
    dropped,
    importDropped,
    cancelDropImport,
    listenFileDrops,
  }
}
