import { invoke, path } from '@larkspur/frame'

// The program's own file commands, and the frame's facilities the page uses. The facilities are looked up when
// they are first needed, so that a frame without one of them fails that one action only.

/** Whether a path names an existing file or folder; a rejection counts as false. */
export async function existsOnDisk(filePath) {
  try {
    return (await invoke('path_exists', { path: filePath })) === true
  } catch {
    return false
  }
}

/** The whole file as text; rejects with the command's error text. */
export function readFileText(filePath) {
  return invoke('read_text_file_absolute', { path: filePath })
}

/** Writes the whole file; rejects with the command's error text. */
export function writeFileText(filePath, content) {
  return invoke('write_text_file_absolute', { path: filePath, content })
}

/**
 * Writes a new file, whole, only when nothing holds its name: the write itself refuses a taken one ("File exists
 * (os error 17)"), so a file that appears there meanwhile is never replaced. Rejects with the command's error text.
 */
export function createFileText(filePath, content) {
  return invoke('create_text_file_absolute', { path: filePath, content })
}

/** The Markdown file named on the program's command line, or null. */
export function startupMarkdownPath() {
  return invoke('startup_markdown_path', {})
}

/** The copies of old texts that saves cut short by a crash left in the program's data folder, as paths. */
export function leftSaveCopies() {
  return invoke('left_save_copies', {})
}

/** The user's Downloads folder, as the frame's path resolver reports it. */
export function downloadsFolder() {
  return path.resolveDirectory('Download')
}

/** The user's Downloads folder, made when it is missing; rejects with the system's text when it cannot be. */
export function makeDownloadFolder() {
  return invoke('make_download_folder', {})
}

/** A row's draft kept in a file under the program's data folder (one too large for the web storage). */
export function writeDraftFile(fileId, content) {
  return invoke('write_draft_file', { fileId, content })
}

/** The row's draft file's text, or null when it has none. */
export function readDraftFile(fileId) {
  return invoke('read_draft_file', { fileId })
}

export function removeDraftFile(fileId) {
  return invoke('remove_draft_file', { fileId })
}

async function facility(name) {
  const frame = await import('@larkspur/frame')
  const found = frame[name]
  if (!found) throw new Error(`the frame offers no ${name} facility`)
  return found
}

export const facilities = {
  renameFile: async (oldPath, newPath) => (await facility('fs')).rename(oldPath, newPath),
  removeFile: async (filePath) => (await facility('fs')).remove(filePath),
  readFileBytes: async (filePath) => (await facility('fs')).readFile(filePath),
  openFileDialog: async (options) => (await facility('dialog')).open(options),
  openInBrowser: async (url) => (await facility('shell')).open(url),
  writeClipboardText: async (text) => (await facility('clipboard')).writeText(text),
  readClipboardImage: async () => (await facility('clipboard')).readImage(),
}

/** Everything the Editor page asks of the native side, in one record that tests replace. */
export const nativeSide = {
  existsOnDisk,
  readFileText,
  writeFileText,
  createFileText,
  startupMarkdownPath,
  leftSaveCopies,
  downloadsFolder,
  makeDownloadFolder,
  writeDraftFile,
  readDraftFile,
  removeDraftFile,
  ...facilities,
}
