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
 * The request headers of the header rows: a row counts only with both a name and a value; a later row of the
 * same exact name replaces the earlier value. Notes are never sent.
 * @param {{ KEY: string, VALUE?: string }[]} rows
 */
export function buildHeaderObject(rows) {
  const headers = Object.create(null)
  for (const row of rows ?? []) {
    if (row.KEY && row.VALUE) headers[row.KEY] = row.VALUE
  }
  return headers
}
