import { JsonText } from './exactJson.js'

// How the response pane shows a body: which Body view fits the content type, what the 文本 tab shows, and the
// size limits (characters of the text the view shows: for JSON its indented text) above which an editor or a text
// box would make the page unresponsive; above them a read-only view that draws only the rows in sight takes their
// place.

/** Above this many characters the Body tab shows a read-only text view instead of the JSON editor. */
export const JSON_EDITOR_LIMIT = 400_000
/**
 * Above this many characters the Body tab shows HTML in the read-only view, highlighted row by row, instead of the
 * highlighting code editor: the editor highlights and lays out the whole text, which for a 20 KB page already
 * stalls the page for about a third of a second.
 */
export const CODE_EDITOR_LIMIT = 16_000
/** Above this many characters the 文本 tab shows the text read-only, drawing only the rows in sight. */
export const TEXT_BOX_LIMIT = 150_000
/**
 * JSON nested deeper than this many levels, or whose indented text would be longer than INDENTED_TEXT_LIMIT
 * characters, is shown as received (read-only) rather than indented: its indentation alone would grow with the
 * square of its depth.
 */
export const INDENT_DEPTH_LIMIT = 200
export const INDENTED_TEXT_LIMIT = 64 * 1024 * 1024
/** Above this many characters an HTML body is shown as received, not indented. */
export const BEAUTIFY_LIMIT = 300_000
/**
 * HTML is indented on the page itself: indenting and drawing 8 million characters of indented text stalls it for
 * about a second. HTML nested deeper than INDENT_DEPTH_LIMIT, or whose indented text would be longer than this by
 * an estimate (at most about twice the real length), is shown as received.
 */
export const INDENTED_HTML_LIMIT = 4 * 1024 * 1024

/**
 * The note of a body shown read-only as received because indenting it would make the page unresponsive.
 * @param {'JSON' | 'HTML'} format what the body is
 * @param {number} length characters of the body
 */
export function rawBodyNote(format, length) {
  return `${format} 嵌套过深或缩进后过长（原文 ${formatLength(length)}），为保持页面流畅，此处以只读方式显示收到的原文。`
}

/**
 * The Body tab's view for a content type: "image", "code" (HTML) or "json" (anything else, none included).
 * @param {string | null} contentType
 */
export function bodyViewKind(contentType) {
  if (contentType?.startsWith('image/')) return 'image'
  if (contentType?.startsWith('text/html')) return 'code'
  return 'json'
}

/** Whether a body of this many characters is too large for the editor of that view. */
export function needsLightView(kind, length) {
  if (kind === 'code') return length > CODE_EDITOR_LIMIT
  if (kind === 'json') return length > JSON_EDITOR_LIMIT
  return false
}

/** The 文本 tab's text of a body: JSON as the JSON view indents it, with its tokens as received. */
export function displayText(value) {
  if (value === null || value === undefined) return ''
  if (typeof value === 'string') return value
  if (value instanceof JsonText) return value.text
  if (value instanceof Error) return `${value.name}: ${value.message}`
  if (typeof Blob !== 'undefined' && value instanceof Blob) return '"[object Blob]"'
  if (typeof value === 'object') return JSON.stringify(value, null, 2)
  return String(value)
}

/** The status line's colour: green for a 2xx status, or for "WS" while the socket is connected. */
export function isSuccessStatus(status, socketConnected = false) {
  if (status === 'WS') return socketConnected
  const number = Number(status)
  return number >= 200 && number < 300
}

/** The size of a content-length value in KB with two decimals; null for a value that is no number. */
export function sizeInKB(contentLength) {
  const bytes = Number.parseInt(contentLength === '' ? '0' : contentLength, 10)
  return Number.isNaN(bytes) ? null : (bytes / 1024).toFixed(2)
}

/** A short size text for the notes of the light view. */
export function formatLength(length) {
  return length >= 1024 * 1024 ? `${(length / 1024 / 1024).toFixed(1)} MB` : `${(length / 1024).toFixed(1)} KB`
}
