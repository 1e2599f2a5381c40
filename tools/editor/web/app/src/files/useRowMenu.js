import { ref } from 'vue'
import { isAbsolutePath, nameWithoutExtension, PATH_SEPARATOR, renameTarget } from './paths.js'
import {
  DELETE_FAILED_NOTICE,
  DELETE_OUTSIDE_TEXT,
  DELETE_REFUSED_NOTICE,
  failureText,
  FILE_EXISTS_NOTICE,
  ID_MISMATCH_LOG,
  isNameTaken,
  isOutsideScope,
  MISSING_FILE_NOTICE,
  NOTICE_MS,
  RENAME_FAILED_NOTICE,
  RENAME_OUTSIDE_TEXT,
  RENAME_REFUSED_NOTICE,
  UNSAVED_REMOVE_CONFIRM,
  UNSAVED_REMOVE_KEEP,
  UNSAVED_REMOVE_TEXT,
} from './texts.js'

const CONFIRM = { title: '提示', positiveText: '删了', negativeText: '留着吧' }

/**
 * The row menu of the file list (remove, delete from disk, copy path, refresh, rename, close) and the rename.
 * @param {object} deps
 * @param {ReturnType<import('./useFileList.js').useFileList>} deps.files
 * @param {object} deps.native
 * @param {{ error: Function, warning: Function }} deps.notify
 * @param {{ warning: Function }} deps.dialog the dialog service (title, content, positiveText, negativeText,
 *   onPositiveClick)
 * @param {{ log: Function, error: Function }} [deps.log]
 */
export function useRowMenu({ files, native, notify, dialog, log = console }) {
  const menuShown = ref(false)
  const menuX = ref(0)
  const menuY = ref(0)
  const menuEntry = ref(null)
  const menuIndex = ref(null)
  const renameIndex = ref(null)
  const renameText = ref(null)
  let committing = false

  function hideMenu() {
    menuShown.value = false
  }

  /** Right-click on a row: the open row's file is checked first, then the menu shows at the pointer. */
  async function showRowMenu(event, entry, index) {
    const open = files.openRow()
    if (open && !(await native.existsOnDisk(open.FilePath))) {
      const live = files.rowById(open.FileID)
      if (live) files.markOpenRowMissing(live)
    }
    menuEntry.value = entry
    menuIndex.value = index
    menuX.value = event?.clientX ?? 0
    menuY.value = event?.clientY ?? 0
    menuShown.value = true
  }

  function rowStillAt(index, entry) {
    return files.fileList.value[index]?.FileID === entry?.FileID
  }

  /**
   * Stores the list without the entry's row and reloads it: the first remaining row opens. When the list cannot
   * be stored the user is told (storeFileList) and the reload brings the row back.
   */
  function dropRowAndRefresh(entry) {
    files.fileList.value = files.fileList.value.filter((row) => row.FileID !== entry.FileID)
    files.storeFileList()
    files.refreshFileList()
  }

  /**
   * A row with unsaved changes (typing not yet reported included) is only removed when the user chooses to discard
   * them, and its draft goes with it; "保留" keeps the row and its draft.
   */
  function removeFromList(entry) {
    hideMenu()
    files.flushPendingEdit()
    const unsaved = files.rowById(entry.FileID)?.NeedSave === true
    const question = unsaved
      ? { content: UNSAVED_REMOVE_TEXT, positiveText: UNSAVED_REMOVE_CONFIRM, negativeText: UNSAVED_REMOVE_KEEP }
      : { content: '确定要从列表中删除吗？' }
    dialog.warning({
      ...CONFIRM,
      ...question,
      onPositiveClick: () => {
        if (!rowStillAt(menuIndex.value, entry)) {
          log.log(ID_MISMATCH_LOG)
          return
        }
        files.emptyComponent()
        const live = files.rowById(entry.FileID)
        if (live?.NeedSave === true) files.discardDraft(live)
        dropRowAndRefresh(entry)
      },
    })
  }

  function deleteFailed(error) {
    if (isOutsideScope(error)) {
      notify.error({ title: DELETE_REFUSED_NOTICE, content: DELETE_OUTSIDE_TEXT, duration: NOTICE_MS.rowActionRefused })
    } else if (/\(os error 2\)/.test(failureText(error))) {
      notify.error({ title: MISSING_FILE_NOTICE, duration: NOTICE_MS.missingFile })
    } else {
      notify.error({ title: DELETE_FAILED_NOTICE, content: failureText(error), duration: NOTICE_MS.rowActionRefused })
    }
  }

  function deleteFromDisk(entry) {
    hideMenu()
    if (!rowStillAt(menuIndex.value, entry)) {
      log.log(ID_MISMATCH_LOG)
      return
    }
    dialog.warning({
      ...CONFIRM,
      content: '确定要从本地磁盘删除吗？',
      onPositiveClick: async () => {
        try {
          await native.removeFile(entry.FilePath)
        } catch (error) {
          log.error(error)
          deleteFailed(error)
          return
        }
        // the component keeps what it shows; an unsaved edit of the open row stays in its draft
        files.flushPendingEdit()
        dropRowAndRefresh(entry)
      },
    })
  }

  /** Copies the open row's path (whichever row was right-clicked). */
  async function copyFilePath() {
    const open = files.openRow()
    if (!open) return
    try {
      await native.writeClipboardText(open.FilePath)
    } catch (error) {
      log.error(error)
    }
  }

  function refreshList() {
    files.refreshFileList()
  }

  function renamePending() {
    return renameText.value !== null && renameIndex.value !== null
  }

  function beginRename() {
    const row = files.fileList.value[menuIndex.value]
    if (!row) return
    renameIndex.value = menuIndex.value
    renameText.value = nameWithoutExtension(row.FileName)
    files.renaming.value = true
  }

  function endRename() {
    renameText.value = null
    renameIndex.value = null
    files.renaming.value = false
  }

  function cancelRename() {
    if (renamePending()) endRename()
  }

  /** Enter or the input losing the focus: renames the file and the row; a refusal leaves the input as it is. */
  async function commitRename() {
    if (!renamePending() || committing) return
    committing = true
    try {
      files.renaming.value = false
      const index = renameIndex.value
      const row = files.fileList.value[index]
      if (!row) {
        endRename()
        return
      }
      const target = renameTarget(row, renameText.value, menuEntry.value?.FileName ?? row.FileName)
      if (target.kind !== 'rename') {
        endRename()
        return
      }
      const id = row.FileID
      // an edit of the open row that the component has not reported yet is kept, and saved under the new name
      files.flushPendingEdit()
      try {
        if (savesDraftElsewhere(row)) target.newPath = await saveDraftAsNewFile(row, target)
        else await native.renameFile(row.FilePath, target.newPath)
      } catch (error) {
        log.error(error)
        // a rename never replaces another file, nor does saving a draft under a new name: the user is told which
        // one is in the way; any other refusal says why. The input stays, for another name or Escape.
        if (isNameTaken(error)) {
          notify.warning({ title: FILE_EXISTS_NOTICE, content: target.newPath, duration: NOTICE_MS.fileExists })
        } else if (isOutsideScope(error)) {
          notify.error({ title: RENAME_REFUSED_NOTICE, content: RENAME_OUTSIDE_TEXT, duration: NOTICE_MS.rowActionRefused })
        } else {
          notify.error({ title: RENAME_FAILED_NOTICE, content: failureText(error), duration: NOTICE_MS.rowActionRefused })
        }
        files.renaming.value = true
        return
      }
      const live = files.rowById(id)
      if (live) {
        live.FileName = target.newName
        live.FilePath = target.newPath
      }
      files.storeFileList()
      files.refreshFileList(index)
      await files.saveCurrentFile()
      renameText.value = null
      renameIndex.value = null
    } finally {
      committing = false
    }
  }

  /**
   * A row whose file is missing but whose draft is kept: renaming it saves the draft as a new file under the new
   * name, since there is no file to rename.
   */
  function savesDraftElsewhere(row) {
    return row.NeedSave === true && (row.noFile === true || !isAbsolutePath(row.FilePath))
  }

  /**
   * Saves a missing row's draft as a new file beside the missing one, or in Downloads for a relative path, and
   * answers its path. The file is only ever created: a name that another file holds, even one that appeared just
   * now, is refused by the write ("File exists (os error 17)").
   */
  async function saveDraftAsNewFile(row, target) {
    const path = isAbsolutePath(target.newPath)
      ? target.newPath
      : (await native.makeDownloadFolder()) + PATH_SEPARATOR + target.newName
    await native.createFileText(path, (await files.readDraft(row)) ?? '')
    return path
  }

  return {
    menuShown,
    menuX,
    menuY,
    menuEntry,
    menuIndex,
    renameIndex,
    renameText,
    hideMenu,
    showRowMenu,
    removeFromList,
    deleteFromDisk,
    copyFilePath,
    refreshList,
    renamePending,
    beginRename,
    cancelRename,
    commitRename,
  }
}
