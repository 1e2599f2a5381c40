import { describe, expect, it } from 'vitest'
import { beautifyHtml, highlightCode } from '../src/response/codeFormat.js'
import { htmlShape } from '../src/response/htmlShape.js'
import { INDENT_DEPTH_LIMIT, INDENTED_HTML_LIMIT } from '../src/response/responseView.js'

const closedTags = (tag, depth, inner = '') => `<${tag}>`.repeat(depth) + inner + `</${tag}>`.repeat(depth)
const LIMITS = { maxDepth: INDENT_DEPTH_LIMIT, maxLength: INDENTED_HTML_LIMIT }
const PAGE = `<!DOCTYPE html><html><head><title>a <b> c</title><meta charset="utf-8"><style>div > p { color: red }</style>
<script>if (a < b) document.write("<div><div>")</script></head><body><!-- <div><div> -->
<ul><li>one<li>two<li>three</ul><p>text<p>more<br><img src="x.png"/><table><tr><td>1<td>2<tr><td>3</table></body></html>`

describe('the shape of an HTML text', () => {
  // fits: indented by the code view; else shown as received. The estimate is never below the real indented text.
  it.each([
    ['a page with optional end tags, void tags, comments, scripts and styles', PAGE, 6, true],
    ['a list of 3,000 items without end tags', `<ul>${'<li>item'.repeat(3000)}</ul>`, 2, true],
    ['blocks nested to the bound', closedTags('div', INDENT_DEPTH_LIMIT, 'x'), INDENT_DEPTH_LIMIT, true],
    ['blocks nested past the bound', closedTags('div', 1000), INDENT_DEPTH_LIMIT + 1, false],
    ['blocks never closed, 5,000 deep', '<div>'.repeat(5000), INDENT_DEPTH_LIMIT + 1, false],
    ['inline tags 5,000 deep', closedTags('b', 5000), INDENT_DEPTH_LIMIT + 1, false],
    ['lone "<" and tags without an end', 'a < b <<< c <1 <!x '.repeat(10_000), 0, true],
  ])('%s', (_, text, depth, fits) => {
    const shape = htmlShape(text, LIMITS)
    expect([shape.depth, shape.fits]).toEqual([depth, fits])
    if (!fits) return
    const indented = beautifyHtml(text)
    expect(shape.length).toBeGreaterThanOrEqual(indented.length)
    expect(highlightCode(indented)).toContain('<span class="token')
  })

  it('stops at a length limit that the real indented text passes too', () => {
    // 300 KB of tags 199 deep: each of its 42,000 lines is indented by about 400 characters
    const long = closedTags('div', INDENT_DEPTH_LIMIT - 1, '<p></p>'.repeat(42_000))
    const shape = htmlShape(long, LIMITS)
    expect([shape.depth, shape.fits]).toEqual([INDENT_DEPTH_LIMIT, false])
    expect(beautifyHtml(long).length).toBeGreaterThan(INDENTED_HTML_LIMIT)
  })

  it('grows the estimate with the nesting as the indented text does', () => {
    const at = (depth) => htmlShape(closedTags('div', depth)).length
    expect(at(1000) / at(100)).toBeGreaterThan(50)
    expect(beautifyHtml(closedTags('div', 1000)).length).toBeGreaterThan(1_000_000)
  })
})
