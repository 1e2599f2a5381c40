// Path helpers of the Editor page. Paths are kept as they were received (every start hands over absolute ones);
// these functions only take them apart or compare them.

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

/** Whether a path is absolute: on this platform, whether it begins with "/". */
export function isAbsolutePath(path) {
  return typeof path === 'string' && path.startsWith('/')
}

/**
 * A path's comparison key, used only to compare paths. Letter case is part of a name here (Notes.md and notes.md
 * are two files), and so is "\". A relative path is taken against `base` when one is given; "." components and
 * repeated slashes are dropped and ".." takes the component before it away, so that a relative and an absolute
 * path to one file, or two spellings of it, give one key.
 * @param {string} path
 * @param {string} [base] the folder a relative path is relative to
 */
export function normalizePathKey(path, base = '') {
  let text = String(path ?? '')
  if (text === '') return ''
  if (!isAbsolutePath(text) && isAbsolutePath(base)) text = base + '/' + text
  const absolute = isAbsolutePath(text)
  const parts = []
  for (const part of text.split('/')) {
    if (part === '' || part === '.') continue
    if (part !== '..') parts.push(part)
    else if (parts.length > 0 && parts.at(-1) !== '..') parts.pop()
    else if (!absolute) parts.push('..')
  }
  return (absolute ? '/' : '') + parts.join('/')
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
