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
    .map(encodedPair)
    .join('&')
}

// The encoded "KEY=VALUE" of each row object, kept while its key and value stay the same: rebuilding the address
// after an edit of one cell among thousands of rows then encodes only that row.
const encodedPairs = new WeakMap()

function encodedPair(row) {
  const VALUE = row.VALUE ?? ''
  const known = encodedPairs.get(row)
  if (known && known.KEY === row.KEY && known.VALUE === VALUE) return known.pair
  const pair = `${encodeURIComponent(row.KEY)}=${encodeURIComponent(VALUE)}`
  if (typeof row === 'object') encodedPairs.set(row, { KEY: row.KEY, VALUE, pair })
  return pair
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
 * The rows of an absolute address's query text (or part of it, whole "&" pieces), read by the URL standard as the
 * query of an address (the "&" around it keep a piece that begins with "?" or ends in a space whole).
 */
const pairsOf = (query) => [...new URL(`http://h/?&${query}&`).searchParams].map(([KEY, VALUE]) => ({ KEY, VALUE }))

/** The rows of any other address's query text: the pieces with exactly one "=", as typed. */
const typedPairsOf = (query) =>
  query
    .split('&')
    .map((piece) => piece.split('='))
    .filter((parts) => parts.length === 2)
    .map(([KEY, VALUE]) => ({ KEY, VALUE }))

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
  return typedPairsOf(beforeFragment.slice(at + 1))
}

/** Below this many rows an edited address is simply read again whole. */
const ROWS_READ_WHOLE = 64

/** How many leading characters two texts share (found by halving, each step one native comparison). */
function sharedStart(a, b) {
  let low = 0
  let high = Math.min(a.length, b.length)
  while (low < high) {
    const middle = Math.ceil((low + high) / 2)
    if (a.slice(low, middle) === b.slice(low, middle)) low = middle
    else high = middle - 1
  }
  return low
}

/** How many trailing characters two texts share, counting no further back than `limit` characters. */
function sharedEnd(a, b, limit) {
  let low = 0
  let high = limit
  while (low < high) {
    const middle = Math.ceil((low + high) / 2)
    if (a.slice(a.length - middle, a.length - low) === b.slice(b.length - middle, b.length - low)) low = middle
    else high = middle - 1
  }
  return low
}

/** The rows the "&" pieces of `text` between `from` and `to` give (the same reading as rowsFromUrl). */
function countRows(text, from, to, absolute) {
  let count = 0
  let pieceStart = from
  let equals = 0
  for (let at = from; at <= to; at++) {
    const code = at < to ? text.charCodeAt(at) : 38
    if (code === 38 /* & */) {
      if (absolute ? at > pieceStart : equals === 1) count++
      pieceStart = at + 1
      equals = 0
    } else if (code === 61 /* = */) equals++
  }
  return count
}

// Characters the URL standard drops or stops at, which an edit may not bring into the pieces read again.
const DROPPED_BY_PARSER = /[\t\n\r#]/

/**
 * How the rows of an address change when it is edited, read from the "&" pieces around the edit only, so that a
 * keystroke in an address with thousands of parameters costs what the edited piece costs. `oldRows` must be the
 * rows rowsFromUrl gave for `oldText`.
 * @returns {{ at: number, removed: number, rows: { KEY: string, VALUE: string }[] } | null} the rows that replace
 *   `removed` rows from index `at`, or null when the edit is not within the query (or brings in a character the
 *   URL standard treats apart) and the whole address must be read again
 */
export function rowsEdit(oldText, text, oldRows) {
  if (oldRows.length < ROWS_READ_WHOLE) return null
  const start = sharedStart(oldText, text)
  const end = sharedEnd(oldText, text, Math.min(oldText.length, text.length) - start)
  const oldEditEnd = oldText.length - end
  const editEnd = text.length - end
  const fragment = oldText.indexOf('#')
  if (fragment >= 0 && fragment < start) return { at: 0, removed: 0, rows: [] } // only the fragment changed
  const question = oldText.indexOf('?')
  if (question < 0 || question >= start) return null
  if (DROPPED_BY_PARSER.test(oldText.slice(start, oldEditEnd)) || DROPPED_BY_PARSER.test(text.slice(start, editEnd))) {
    return null
  }
  const absolute = absoluteUrl(text.slice(0, question + 1)) !== null
  const queryEnd = (value) => (value.indexOf('#') < 0 ? value.length : value.indexOf('#'))
  const pieceEnd = (value, from) => {
    const amp = value.indexOf('&', from)
    return amp < 0 ? queryEnd(value) : Math.min(amp, queryEnd(value))
  }
  const piecesStart = Math.max(question + 1, oldText.lastIndexOf('&', start - 1) + 1)
  const oldPieces = oldText.slice(piecesStart, pieceEnd(oldText, oldEditEnd))
  const pieces = text.slice(piecesStart, pieceEnd(text, editEnd))
  if (absolute) {
    // the parser also drops tabs and line breaks anywhere, and spaces and controls at the end of the address
    const endsAddress = (value, read) => piecesStart + read.length === value.length && value.charCodeAt(value.length - 1) <= 32
    if (DROPPED_BY_PARSER.test(oldPieces) || DROPPED_BY_PARSER.test(pieces)) return null
    if (endsAddress(oldText, oldPieces) || endsAddress(text, pieces)) return null
  }
  const read = absolute ? pairsOf : typedPairsOf
  const removed = read(oldPieces).length
  const rows = read(pieces)
  if (oldRows.length - removed + rows.length === 0) return null
  const afterStart = piecesStart + oldPieces.length
  const before = piecesStart - question < queryEnd(oldText) - afterStart
  const at = before
    ? countRows(oldText, question + 1, Math.max(question + 1, piecesStart - 1), absolute)
    : oldRows.length - removed - countRows(oldText, afterStart + 1, queryEnd(oldText), absolute)
  return { at, removed, rows }
}
