// The highlighted rows of the read-only view: each row is highlighted on its own when it comes into sight, and the
// markup of the rows seen last is kept, so scrolling back and forth does not highlight them again. A token that
// spans several lines (a comment, a template string) is highlighted row by row, as if each row stood alone.

/** How many rows' markup is kept. */
export const KEPT_ROWS = 2000

/**
 * The markup of row i of `rows`, from `highlight` applied to that row's text alone.
 * @param {{ text: (row: number) => string }} rows
 * @param {(text: string) => string} highlight markup of a text, with its characters escaped
 * @returns {(row: number) => string}
 */
export function rowHighlighter(rows, highlight, kept = KEPT_ROWS) {
  const markup = new Map()
  return (row) => {
    let shown = markup.get(row)
    if (shown === undefined) {
      shown = highlight(rows.text(row))
      if (markup.size >= kept) markup.delete(markup.keys().next().value) // the row seen longest ago
    } else markup.delete(row)
    markup.set(row, shown)
    return shown
  }
}
