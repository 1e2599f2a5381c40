// JSON shown as the server wrote it. Parsing into script values changes what a tester must see: integers past
// 2^53, digits past a double's precision, 1e400, 1.50 or 0.0, and every duplicate key but the last. The views
// therefore indent the text itself: white space outside strings is replaced by two-space indentation (the layout
// of JSON.stringify(value, null, 2)), and every string and number is copied character for character.

/** A JSON text to show as it stands; the JSON view shows it as JSON, not as a string value. */
export class JsonText {
  /** @param {string} text */
  constructor(text) {
    this.text = text
    Object.freeze(this)
  }
}

const WHITE = new Set([' ', '\t', '\n', '\r'])

/** The index just past the string token that starts at `start` (a double quote). */
function stringEnd(source, start) {
  let at = start
  for (;;) {
    at = source.indexOf('"', at + 1)
    if (at < 0) return source.length
    let backslashes = 0
    while (source[at - 1 - backslashes] === '\\') backslashes++
    if (backslashes % 2 === 0) return at + 1
  }
}

/** The index just past the number or literal token that starts at `start`. */
function scalarEnd(source, start) {
  let at = start
  while (at < source.length && !WHITE.has(source[at]) && !',:]}'.includes(source[at])) at++
  return at
}

function nextSignificant(source, start) {
  let at = start
  while (at < source.length && WHITE.has(source[at])) at++
  return at
}

/**
 * Walks the tokens of a valid JSON text: onToken(kind, text) with kind one of '{', '}', '[', ']', ',',
 * ':', 'string', 'scalar', and 'empty' for "{}" or "[]" (with or without blanks inside). Returning false stops.
 */
function walkTokens(source, onToken) {
  let at = nextSignificant(source, 0)
  while (at < source.length) {
    const char = source[at]
    let end
    let kind
    if (char === '"') {
      end = stringEnd(source, at)
      kind = 'string'
    } else if (char === '{' || char === '[') {
      const next = nextSignificant(source, at + 1)
      if (source[next] === (char === '{' ? '}' : ']')) {
        if (onToken('empty', char === '{' ? '{}' : '[]') === false) return
        at = nextSignificant(source, next + 1)
        continue
      }
      end = at + 1
      kind = char
    } else if ('}],:'.includes(char)) {
      end = at + 1
      kind = char
    } else {
      end = scalarEnd(source, at)
      kind = 'scalar'
    }
    if (onToken(kind, source.slice(at, end)) === false) return
    at = nextSignificant(source, end)
  }
}

const SPACE = 0x20
const NEWLINE = 0x0a
const QUOTE = 0x22

/** The text of UTF-16 code units, lone surrogates included (a decoder would replace them). */
function textOfCodes(codes) {
  const pieces = []
  for (let at = 0; at < codes.length; at += 8192) pieces.push(String.fromCharCode.apply(null, codes.subarray(at, at + 8192)))
  return pieces.join('')
}

/**
 * A valid JSON text indented by two spaces with its tokens unchanged; null when it nests deeper than `maxDepth`
 * or its indented text would be longer than `maxLength` (the walk stops there). It runs over character codes:
 * a text of many megabytes is indented in well under a second.
 * @param {string} source a text JSON.parse accepts
 * @param {{ maxDepth?: number, maxLength?: number }} [limits]
 */
export function indentJsonExact(source, { maxDepth = Infinity, maxLength = Infinity } = {}) {
  let out = new Uint16Array(Math.min(source.length * 2 + 64, Math.max(64, maxLength + 64)))
  let length = 0
  let depth = 0
  for (let at = 0; at < source.length; at++) {
    const code = source.charCodeAt(at)
    if (code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d) continue
    // room for the longest step but a string's: a line break, its indentation and two characters
    const end = code === QUOTE ? stringEnd(source, at) : at + 1
    const need = length + (end - at) + 2 * depth + 4
    if (need > out.length) out = grown(out, length, need)
    if (code === QUOTE) {
      for (let from = at; from < end; from++) out[length++] = source.charCodeAt(from)
      at = end - 1
    } else if (code === 0x7b || code === 0x5b) {
      out[length++] = code // { or [
      const next = nextSignificant(source, at + 1)
      if (source.charCodeAt(next) === code + 2) {
        out[length++] = code + 2 // "{}" or "[]"
        at = next
      } else {
        if (++depth > maxDepth) return null
        out[length++] = NEWLINE
        out.fill(SPACE, length, length + 2 * depth)
        length += 2 * depth
      }
    } else if (code === 0x7d || code === 0x5d) {
      depth-- // } or ]
      out[length++] = NEWLINE
      out.fill(SPACE, length, length + 2 * depth)
      length += 2 * depth
      out[length++] = code
    } else if (code === 0x2c) {
      out[length++] = code // ,
      out[length++] = NEWLINE
      out.fill(SPACE, length, length + 2 * depth)
      length += 2 * depth
    } else if (code === 0x3a) {
      out[length++] = code // :
      out[length++] = SPACE
    } else {
      out[length++] = code
    }
    if (length > maxLength) return null
  }
  return textOfCodes(out.subarray(0, length))
}

function grown(codes, length, need) {
  const larger = new Uint16Array(Math.max(codes.length * 2, need))
  larger.set(codes.subarray(0, length))
  return larger
}

/**
 * The places where a parsed value differs from the text: numbers the value writes otherwise (rounded digits,
 * 1e400, 1.50, 0.0, -0) and keys given more than once in an object (only the last value is kept). Each place is
 * its path of keys and array indices as the tree view names it, written as JSON.stringify(path).
 * @param {string} source a text JSON.parse accepts
 * @returns {Set<string>}
 */
export function inexactPlaces(source) {
  const places = new Set()
  // one entry per open container: its path, its keys so far (objects), the next index (arrays)
  const stack = []
  let key = null // the last key read in the innermost object
  const pathOfValue = () => {
    const top = stack[stack.length - 1]
    if (!top) return []
    return [...top.path, top.keys ? key : top.index]
  }
  walkTokens(source, (kind, text) => {
    const top = stack[stack.length - 1]
    if (kind === 'string' && top?.keys && top.expectKey) {
      key = JSON.parse(text)
      if (top.keys.has(key)) places.add(JSON.stringify([...top.path, key]))
      top.keys.add(key)
      top.expectKey = false
      return
    }
    if (kind === ',') {
      if (top.keys) top.expectKey = true
      else top.index++
      return
    }
    if (kind === ':') return
    if (kind === '}' || kind === ']') {
      stack.pop()
      return
    }
    const path = pathOfValue()
    if (kind === '{' || kind === '[') {
      stack.push({ path, keys: kind === '{' ? new Set() : null, expectKey: kind === '{', index: 0 })
      return
    }
    if (kind === 'scalar' && JSON.stringify(JSON.parse(text)) !== text) places.add(JSON.stringify(path))
  })
  return places
}
