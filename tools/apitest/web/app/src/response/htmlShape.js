// How large an HTML text becomes when it is shown: the code view writes it indented by two TAB characters a level,
// every tag on a line of its own, and a text nested deeply grows with every level (ten kilobytes of tags nested
// five thousand deep become fifty million characters of indentation).

// Elements that never hold others, and those whose content is text up to their own end tag.
const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr'])
const RAW_TEXT = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'plaintext'])
// Elements whose end tag may be left out, by the elements their next sibling ends (a new row ends the cell too).
const SIBLINGS = {
  li: ['li'],
  p: ['p'],
  dt: ['dt', 'dd'],
  dd: ['dt', 'dd'],
  option: ['option'],
  tr: ['tr', 'td', 'th'],
  td: ['td', 'th'],
  th: ['td', 'th'],
}

// a tag ends at its ">" or where the next "<" begins, so that no search runs past the next tag
const TAG = /<(\/?)([a-zA-Z][^\s/<>]*)[^<>]*?(\/?)(?:>|(?=<)|$)/y
const DECLARATION = /<[!?][^<>]*>?/y

/**
 * The nesting depth of an HTML text (elements open inside each other) and about the length of its indented text,
 * an upper bound: every tag and every text between tags on a line of its own, indented by two characters a level.
 * Found in one pass without writing the text; the pass stops as soon as the depth passes `maxDepth` or the length
 * passes `maxLength`, and `fits` tells whether it got to the end.
 * @param {string} text
 * @param {{ maxDepth?: number, maxLength?: number }} [limits]
 * @returns {{ depth: number, length: number, fits: boolean }}
 */
export function htmlShape(text, { maxDepth = Infinity, maxLength = Infinity } = {}) {
  const open = [] // the names of the elements open at this point, outermost first
  let depth = 0
  let length = 0
  let at = 0
  const line = (size) => (length += size + 1 + 2 * open.length)
  while (at < text.length) {
    const next = text.indexOf('<', at)
    const end = next < 0 ? text.length : next
    if (end > at && text.slice(at, end).trim() !== '') line(end - at)
    if (next < 0) break
    at = next
    if (text.startsWith('<!--', at)) {
      const close = text.indexOf('-->', at + 4)
      at = close < 0 ? text.length : close + 3
      line(at - next)
      continue
    }
    TAG.lastIndex = at
    const tag = TAG.exec(text)
    if (!tag) {
      // a declaration (<!DOCTYPE …>, <?…?>), or a lone "<" in the text
      DECLARATION.lastIndex = at
      at = DECLARATION.test(text) ? DECLARATION.lastIndex : at + 1
      line(at - next)
      continue
    }
    at = TAG.lastIndex
    const name = tag[2].toLowerCase()
    if (tag[1] === '/') {
      const index = open.lastIndexOf(name)
      if (index >= 0) open.length = index
      line(at - next)
    } else {
      const siblings = SIBLINGS[name]
      while (siblings?.includes(open.at(-1))) open.pop()
      line(at - next)
      if (tag[3] === '/' || VOID.has(name)) continue
      if (RAW_TEXT.has(name)) {
        const closer = new RegExp(`</${name}`, 'gi')
        closer.lastIndex = at
        const stop = closer.exec(text)?.index ?? text.length
        if (stop > at) length += stop - at + 1
        at = stop
        continue
      }
      open.push(name)
      if (open.length > depth) depth = open.length
    }
    if (depth > maxDepth || length > maxLength) return { depth, length, fits: false }
  }
  return { depth, length, fits: length <= maxLength }
}
