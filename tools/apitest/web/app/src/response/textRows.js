// The rows of the read-only view of a large text: every line of the text, a line longer than `ROW_CHARS`
// continuing over several rows. Rows are kept as positions in the text rather than as strings, so that a text of
// many megabytes costs a few typed arrays and can be handed from a worker to the page without copying.

/** The most characters one row shows. */
export const ROW_CHARS = 2000

/**
 * The rows of a text: row i shows `text.slice(starts[i], ends[i])`; `numbers[i]` is the line number of a row that
 * begins a line and 0 on a row that continues one; `numbers` is null when no line needs a second row (then row i
 * is line i + 1).
 * @param {string} text
 * @param {number} [rowChars]
 * @returns {{ count: number, starts: Uint32Array, ends: Uint32Array, numbers: Uint32Array | null }}
 */
export function textRows(text, rowChars = ROW_CHARS) {
  let starts = new Uint32Array(1 << 16)
  let ends = new Uint32Array(1 << 16)
  let count = 0
  let longest = 0
  for (let at = 0; ; ) {
    const newline = text.indexOf('\n', at)
    const end = newline < 0 ? text.length : newline
    if (count === starts.length) {
      starts = grown(starts)
      ends = grown(ends)
    }
    starts[count] = at
    ends[count] = end
    count++
    if (end - at > longest) longest = end - at
    if (newline < 0) break
    at = newline + 1
  }
  if (longest <= rowChars) return { count, starts: starts.subarray(0, count), ends: ends.subarray(0, count), numbers: null }
  return splitLongLines(starts.subarray(0, count), ends.subarray(0, count), rowChars)
}

function grown(array, length = array.length * 2) {
  const larger = new Uint32Array(length)
  larger.set(array)
  return larger
}

/** The rows of lines (given by their starts and ends) where some are longer than a row. */
function splitLongLines(lineStarts, lineEnds, rowChars) {
  let extra = 0
  for (let line = 0; line < lineStarts.length; line++) {
    const length = lineEnds[line] - lineStarts[line]
    if (length > rowChars) extra += Math.ceil(length / rowChars) - 1
  }
  const count = lineStarts.length + extra
  const starts = new Uint32Array(count)
  const ends = new Uint32Array(count)
  const numbers = new Uint32Array(count)
  let row = 0
  for (let line = 0; line < lineStarts.length; line++) {
    const at = lineStarts[line]
    const end = lineEnds[line]
    for (let start = at; start === at || start < end; start += rowChars) {
      starts[row] = start
      ends[row] = Math.min(start + rowChars, end)
      numbers[row] = start === at ? line + 1 : 0
      row++
    }
  }
  return { count, starts, ends, numbers }
}

/**
 * What the view draws: the count of rows, the text of row i and its line number ('' on a continuing row).
 * @typedef {{ count: number, text: (row: number) => string, number: (row: number) => number | '' }} ShownRows
 */

/** @returns {ShownRows} the rows of a text, from the text and its rows as `textRows` gives them */
export function rowsOfText(text, rows = textRows(text)) {
  const { count, starts, ends, numbers } = rows
  return {
    count,
    text: (row) => text.slice(starts[row], ends[row]),
    number: (row) => (numbers === null ? row + 1 : numbers[row] || ''),
  }
}
