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

/**
 * An address without its query, and its fragment: the fragment begins at the first "#", the query at the first
 * "?" before it. An address that begins with "?" keeps its query as part of the base.
 */
function addressParts(apiUrl) {
  const text = apiUrl ?? ''
  const hash = text.indexOf('#')
  const fragment = hash < 0 ? '' : text.slice(hash)
  const rest = hash < 0 ? text : text.slice(0, hash)
  const question = rest.indexOf('?')
  return { base: question <= 0 ? rest : rest.slice(0, question), fragment }
}

/**
 * The URL box rebuilt from the table: the query goes between the address and its fragment.
 * @returns {{ base: string, url: string }} base is what the entry keeps as its address (without the query, with
 *   the fragment)
 */
export function urlFromRows(apiUrl, rows) {
  const { base, fragment } = addressParts(apiUrl)
  const query = buildQueryString(rows)
  return { base: base + fragment, url: (query === '' ? base : `${base}?${query}`) + fragment }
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
 * fragment ignored) and gives at least one row; any other text gives the pieces of its query (after its first "?",
 * up to a "#") that split into exactly one name and one value, as typed, and possibly no row at all.
 * @param {string} text the URL box
 */
export function rowsFromUrl(text) {
  const url = absoluteUrl(text)
  if (url) {
    const rows = [...url.searchParams].map(([KEY, VALUE]) => ({ KEY, VALUE }))
    return rows.length > 0 ? rows : [emptyRow()]
  }
  const beforeFragment = text.split('#', 1)[0]
  const at = beforeFragment.indexOf('?')
  if (at < 0) return []
  return beforeFragment
    .slice(at + 1)
    .split('&')
    .map((piece) => piece.split('='))
    .filter((parts) => parts.length === 2)
    .map(([KEY, VALUE]) => ({ KEY, VALUE }))
}
