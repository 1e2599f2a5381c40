/**
 * Splits a Markdown document into pieces that convert to the component's markup one by one as they do together.
 *
 * The component's converter numbers repeated heading names by comparing each heading with every earlier one,
 * which makes converting a large document slower than linear (1 MB of text with a repeated heading: 50 s; the
 * same text in pieces of 32 KB: about 2 s). A piece only starts at a heading line after a blank line, outside
 * fenced code: nothing before such a line reaches past it. A document with parts that reach across the whole
 * text (link reference definitions, footnotes, a table of contents block) or that may run over blank lines (HTML
 * blocks, math blocks, front matter) stays in one piece.
 *
 * The one difference: a heading name repeated in two pieces gets the same element id in both. The outline
 * numbers the headings' ids itself before it uses them, and the ids are not part of the text.
 *
 * @param {string} markdown
 * @param {number} [pieceSize] the length a piece reaches before the next heading may start another
 * @returns {string[]} the pieces, in order; joined they are `markdown`
 */
export function markdownChunks(markdown, pieceSize = 32_000) {
  if (markdown.length <= pieceSize || markdown.startsWith('---') || WHOLE_DOCUMENT.test(markdown)) return [markdown]
  const pieces = []
  let start = 0
  let fence = null
  let blankBefore = false
  let lineStart = 0
  while (lineStart < markdown.length) {
    const end = markdown.indexOf('\n', lineStart)
    const lineEnd = end === -1 ? markdown.length : end
    const line = markdown.slice(lineStart, lineEnd)
    if (fence) {
      if (closesFence(line, fence)) fence = null
    } else {
      fence = opensFence(line)
      if (!fence && blankBefore && HEADING.test(line) && lineStart - start >= pieceSize) {
        pieces.push(markdown.slice(start, lineStart))
        start = lineStart
      }
    }
    blankBefore = fence === null && line.trim() === ''
    lineStart = lineEnd + 1
  }
  pieces.push(markdown.slice(start))
  return pieces
}

// a link reference definition, a footnote, a table of contents block, an HTML block or a math block anywhere
const WHOLE_DOCUMENT = /^ {0,3}\[[^\]\n]*\]:|\[\^|^ {0,3}\[toc\]\s*$|^ {0,3}<|^ {0,3}\$\$/im
const HEADING = /^#{1,6}(?:[ \t]|$)/
const FENCE = /^ {0,3}(`{3,}|~{3,})/

/** The fence a line opens (its marker character and length), or null. */
function opensFence(line) {
  const match = FENCE.exec(line)
  if (!match) return null
  const marker = match[1]
  // a backtick fence's info text holds no backtick
  if (marker[0] === '`' && line.slice(match[0].length).includes('`')) return null
  return { char: marker[0], length: marker.length }
}

/** Whether a line closes the open fence: the same marker, at least as long, nothing after it but spaces. */
function closesFence(line, fence) {
  const trimmed = line.replace(/^ {0,3}/, '')
  let count = 0
  while (trimmed[count] === fence.char) count++
  return count >= fence.length && trimmed.slice(count).trim() === ''
}
