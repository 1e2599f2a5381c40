/**
 * The POST body of the parameter rows: a JSON object of text values, compact. A repeated key takes the later
 * value and keeps its first place; names that are array indices come first in ascending order (as in every
 * JavaScript object). Nothing when no row has a key.
 * @param {{ KEY: string, VALUE?: string }[]} rows
 * @returns {string | undefined}
 */
export function buildJsonBody(rows) {
  const body = Object.create(null) // a key "__proto__" is a member like any other
  let any = false
  for (const row of rows ?? []) {
    if (!row.KEY) continue
    body[row.KEY] = row.VALUE || ''
    any = true
  }
  return any ? JSON.stringify(body) : undefined
}

/**
 * The request headers of the header rows, in the table's order, one [name, value] pair per row that has both a
 * name and a value; a name given twice is sent twice. Notes are never sent.
 * @param {{ KEY: string, VALUE?: string }[]} rows
 * @returns {[string, string][]}
 */
export function buildHeaderList(rows) {
  const headers = []
  for (const row of rows ?? []) {
    if (row.KEY && row.VALUE) headers.push([row.KEY, row.VALUE])
  }
  return headers
}

/** Whether the headers name a content type, in any letter case. */
export function hasContentType(headers) {
  return headers.some(([name]) => name.toLowerCase() === 'content-type')
}
