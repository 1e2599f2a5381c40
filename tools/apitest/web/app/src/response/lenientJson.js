// Responses often wrap JSON in other text (a callback name and parentheses, a log prefix) or start with a
// byte-order mark; the reader takes the first complete object or array inside.

const PARTNER = { '{': '}', '[': ']' }

/**
 * The first balanced JSON object or array inside a text, or null. Brackets inside strings (escapes included)
 * do not count, nor do brackets of the other kind.
 * @param {string} text
 */
export function extractJsonFragment(text) {
  const start = text.search(/[{[]/)
  if (start < 0) return null
  const open = text[start]
  const close = PARTNER[open]
  let depth = 0
  let inString = false
  let escaped = false
  for (let i = start; i < text.length; i++) {
    const char = text[i]
    if (inString) {
      if (escaped) escaped = false
      else if (char === '\\') escaped = true
      else if (char === '"') inString = false
    } else if (char === '"') {
      inString = true
    } else if (char === open) {
      depth++
    } else if (char === close) {
      depth--
      if (depth === 0) return text.slice(start, i + 1)
    }
  }
  return null
}

/**
 * Reads JSON leniently: one leading byte-order mark and surrounding white space are dropped; a text that is no
 * JSON as a whole gives the first complete fragment inside it. Answers the JSON text that was read (`source`) and
 * its parsed value; throws the parse failure when there is none.
 * @param {unknown} value
 * @returns {{ source: string, value: unknown }}
 */
export function readJsonLenient(value) {
  const text = String(value ?? '').replace(/^\uFEFF/, '').trim()
  try {
    return { source: text, value: JSON.parse(text) }
  } catch (failure) {
    const fragment = extractJsonFragment(text)
    if (fragment === null) throw failure
    return { source: fragment, value: JSON.parse(fragment) }
  }
}
