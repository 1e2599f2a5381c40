// The Editor page's own texts and durations.

export const MISSING_FILE_NOTICE = '系统找不到指定的文件,文件可能被清理或移动'
export const MISSING_FILE_TEXT = '系统找不到指定的文件,文件可能被清理或移动,请检查文件或者从列表中删除该文件'
export const LOAD_FAILED_NOTICE = '加载Markdown文件失败'
export const READ_FAILED_NOTICE = '读取Markdown文件错误'
export const SAVE_FAILED_NOTICE = '保存内容失败,无法保存:'
export const FILE_EXISTS_NOTICE = '文件已存在'
export const NEW_FILE_TEXT = '> 嘿！你新建了个Markdown文档！'
export const SAVE_KEY_LOG = '你按下了Ctrl+S，准备保存！'
export const WRITE_FAILED_LOG = '写入失败:'
export const ID_MISMATCH_LOG = 'ID不一致'

export const NOTICE_MS = {
  missingFile: 1500,
  loadFailed: 3000,
  readFailed: 1500,
  saveFailed: 1500,
  fileExists: 2000,
  draftNotKept: 6000,
  badFileName: 2000,
  createFailed: 3000,
  created: 3000,
  rowActionRefused: 4000,
}

/** A row opens this long after the list was (re)loaded. */
export const OPEN_DELAY_MS = 100
/** How long "保存成功~" shows over the saved row. */
export const SAVE_FLASH_MS = 1000

/** The text of a rejection or an error, for a notice's second line. */
export function failureText(error) {
  if (typeof error === 'string') return error
  if (error && typeof error.message === 'string') return error.message
  return String(error)
}

/**
 * Whether the file-system facility refused a path outside the folders it may touch (the Downloads folder and the
 * files picked or dropped in this run).
 */
export function isOutsideScope(error) {
  return failureText(error).startsWith('forbidden path:')
}

/** Whether a rename or a new file's write was refused because another entry holds the name ("File exists"). */
export function isNameTaken(error) {
  return failureText(error).includes('(os error 17)')
}

// Texts of the flows that keep typing and new files from being lost without a word.
export const DRAFT_NOT_KEPT_NOTICE = '草稿无法保存,关闭程序前请先保存文件:'
export const LIST_NOT_STORED_NOTICE = '文件列表无法保存:'
export const RELATIVE_PATH_SAVE_TEXT = '文件路径不完整,请用"重命名"另存为新文件'
export const BAD_FILE_NAME_NOTICE = '文件名不可用'
export const BAD_FILE_NAME_TEXT = '文件名不能包含"/",也不能是"."或".."'
export const CREATE_FAILED_NOTICE = '新建文件失败'
export const CREATED_NOTICE = '已新建'
export const SAVE_COPY_LEFT_NOTICE = '上次保存被中断,文件原来的内容完整保存在:'

// Texts of the row actions that the file-system facility refuses or that would lose typing.
export const DELETE_REFUSED_NOTICE = '无法从本地磁盘删除'
export const DELETE_OUTSIDE_TEXT = '文件不在编辑器可以删除文件的文件夹(下载文件夹)内'
export const DELETE_FAILED_NOTICE = '从本地磁盘删除失败'
export const RENAME_REFUSED_NOTICE = '无法重命名'
export const RENAME_OUTSIDE_TEXT = '文件不在编辑器可以重命名文件的文件夹(下载文件夹)内'
export const RENAME_FAILED_NOTICE = '重命名失败'
export const UNSAVED_REMOVE_TEXT = '该文件有未保存的修改,从列表中删除会丢弃这些修改。确定要删除吗？'
export const UNSAVED_REMOVE_CONFIRM = '丢弃修改并删除'
export const UNSAVED_REMOVE_KEEP = '保留'
