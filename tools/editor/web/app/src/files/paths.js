// Path helpers of the Editor page. Paths are kept exactly as they were received; these functions only take
// them apart or compare them.

const MARKDOWN_ENDING = /\.(md|markdown)$/i
const PICTURE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'gif', 'bmp', 'tiff', 'webp'])

/** The folder separator of this platform's paths: created files are Downloads + SEPARATOR + name + ".md". */
export const PATH_SEPARATOR = '/'

/** The last component of a path: the part after its last "\" or "/". */
export function fileNameOf(path) {
  const text = String(path ?? '')
  const cut = Math.max(text.lastIndexOf('\\'), text.lastIndexOf('/'))
  return text.slice(cut + 1)
}

/**
 * A path's comparison key: every "\" becomes "/" and the whole is lower-cased. Two paths that differ only in
 * their separators or their letter case name the same listed file. Used only to compare paths.
 */
export function normalizePathKey(path) {
  return String(path ?? '').replaceAll('\\', '/').toLowerCase()
}

/** Whether a path ends in ".md" or ".markdown", in any letter case. */
export function isMarkdownPath(path) {
  return typeof path === 'string' && MARKDOWN_ENDING.test(path)
}

/** Whether the part after a path's last "." is a picture type. */
export function isPicturePath(path) {
  const text = String(path ?? '')
  const dot = text.lastIndexOf('.')
  if (dot < 0) return false
  return PICTURE_EXTENSIONS.has(text.slice(dot + 1).toLowerCase())
}

/** A listed name's extension: its final ".md" or ".markdown" as written (letter case kept); "" for none. */
export function markdownExtensionOf(name) {
  const match = MARKDOWN_ENDING.exec(String(name ?? ''))
  return match ? match[0] : ''
}

/** A name without its ".md" or ".markdown" extension. */
export function nameWithoutExtension(name) {
  const text = String(name ?? '')
  return text.slice(0, text.length - markdownExtensionOf(text).length)
}

/** The part of a path up to and including its last separator ("" when it has none). */
export function folderPrefixOf(path) {
  const text = String(path ?? '')
  return text.slice(0, text.length - fileNameOf(text).length)
}

/**
 * What a rename of a listed file does with the typed text (the name without its extension):
 * - `{ kind: 'unchanged' }` when the new name equals the current one,
 * - `{ kind: 'empty' }` when the typed text is empty,
 * - `{ kind: 'rename', newName, newPath }` otherwise: the typed text with the current extension, in the same folder.
 * @param {{ FileName: string, FilePath: string }} row the row being renamed
 * @param {string} typed the rename input's text
 * @param {string} [menuName] the FileName of the right-clicked row (the same row, unless the list changed)
 */
export function renameTarget(row, typed, menuName = row.FileName) {
  const text = typed ?? ''
  const newName = text + markdownExtensionOf(row.FileName)
  if (newName === menuName) return { kind: 'unchanged' }
  if (text === '') return { kind: 'empty' }
  return { kind: 'rename', newName, newPath: folderPrefixOf(row.FilePath) + newName }
}
