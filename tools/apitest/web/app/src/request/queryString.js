// The URL box and the parameter table ("请求内容") follow each other: an edit of a parameter cell rewrites the box
// from the table, an edit of the box rewrites the table from the address's query.

/** An empty table row. */
export function emptyRow() {
  return { KEY: '', VALUE: '' }
}

/**
 * The query of the rows: percent-encoded "KEY=VALUE" pieces joined by "&", in table order. Rows with an empty
 * key are skipped; a missing value counts as empty; rows with the same key all appear.
 * @param {{ KEY: string, VALUE?: string }[]} rows
 */
export function buildQueryString(rows) {
  return (rows ?? [])
    .filter((row) => row.KEY)
    .map((row) => `${encodeURIComponent(row.KEY)}=${encodeURIComponent(row.VALUE ?? '')}`)
    .join('&')
}

/** The address without its query (and fragment): the text before the first "?", or the whole text when that is empty. */
export function addressBase(apiUrl) {
  const text = apiUrl ?? ''
  const base = text.split('?')[0]
  return base === '' ? text : base
}

/**
 * The URL box rebuilt from the table.
 * @returns {{ base: string, url: string }} base is what the entry keeps as its address
 */
export function urlFromRows(apiUrl, rows) {
  const base = addressBase(apiUrl)
  const query = buildQueryString(rows)
  return { base, url: query === '' ? base : `${base}?${query}` }
}

function absoluteUrl(text) {
  try {
    return new URL(text)
  } catch {
    return null
  }
}

/**
 * The parameter rows an address gives. An absolute address is read by the URL standard (decoded, "+" is a space,
 * fragment ignored) and gives at least one row; any other text gives the pieces after its first "?" that split
 * into exactly one name and one value, as typed, and possibly no row at all.
 * @param {string} text the URL box
 */
export function rowsFromUrl(text) {
  const url = absoluteUrl(text)
  if (url) {
    const rows = [...url.searchParams].map(([KEY, VALUE]) => ({ KEY, VALUE }))
    return rows.length > 0 ? rows : [emptyRow()]
  }
  const at = text.indexOf('?')
  if (at < 0) return []
  return text
    .slice(at + 1)
    .split('&')
    .map((piece) => piece.split('='))
    .filter((parts) => parts.length === 2)
    .map(([KEY, VALUE]) => ({ KEY, VALUE }))
}
