// A large text body made ready for the page away from it (in a worker): decoded, parsed leniently when it is
// JSON, written out as the text the read-only view shows, cut into rows and searched for pictures. The page then
// only receives texts and typed arrays and never holds the parsed value, so no single step of the page takes long.

import { indentJsonExact } from './exactJson.js'
import { readJsonLenient } from './lenientJson.js'
import { INDENT_DEPTH_LIMIT, INDENTED_TEXT_LIMIT, JSON_EDITOR_LIMIT } from './responseView.js'
import { looksLikeJson } from './textTests.js'
import { textRows } from './textRows.js'

/** Bodies above this many bytes are made ready away from the page. */
export const LARGE_BODY_BYTES = JSON_EDITOR_LIMIT

/**
 * A body made ready, by what it turned out to be:
 * - { kind: 'text', text }: a text the page shows itself (it fits the editors, or it is not read as JSON);
 * - { kind: 'json', length, text, rows, raw, value }: JSON too large for the editor: `length` characters of
 *   response, `text` the JSON as the view shows it (indented by two spaces, every token as received; with `raw`
 *   the response's text as received, for JSON nested too deeply to indent), its `rows`, and the parsed
 *   `value` (for the picture search; it stays where it was made);
 * - { kind: 'unparsed', length, text, rows }: a text that should be JSON but is none; the text itself and its rows.
 * @param {string} text the decoded body
 * @param {{ json: boolean | null, minLength?: number }} how json: true when the content type says JSON, false
 *   when only a text that looks like JSON is read as JSON, null when the text is never read as JSON; a text of at
 *   most `minLength` characters (by default the JSON editor's limit) is left to the page
 */
export function prepareLargeBody(text, { json, minLength = JSON_EDITOR_LIMIT }) {
  const readAsJson = json === true || (json === false && looksLikeJson(text))
  if (text.length <= minLength || !readAsJson) return { kind: 'text', text }
  let read
  try {
    read = readJsonLenient(text)
  } catch {
    return { kind: 'unparsed', length: text.length, text, rows: textRows(text) }
  }
  const { source, value } = read
  const shown = indentJsonExact(source, { maxDepth: INDENT_DEPTH_LIMIT, maxLength: INDENTED_TEXT_LIMIT })
  if (shown === null) return { kind: 'json', length: text.length, text, rows: textRows(text), raw: true, value }
  return { kind: 'json', length: text.length, text: shown, rows: textRows(shown), raw: false, value }
}

/** The typed arrays of an answer, handed over rather than copied. */
export function transferablesOf(answer) {
  const rows = answer.rows
  return rows ? [rows.starts.buffer, rows.ends.buffer, ...(rows.numbers ? [rows.numbers.buffer] : [])] : []
}
