import { describe, expect, test } from 'vitest'
import { markdownChunks } from '../src/editor/markdownChunks.js'

const lines = (...list) => list.join('\n')
// the first line of every piece after the first
const pieceStarts = (markdown) => markdownChunks(markdown, 10).slice(1).map((piece) => piece.split('\n')[0])

describe('pieces of a large Markdown document', () => {
  test('a document no longer than a piece stays whole', () => {
    const markdown = lines('# One', '', 'text', '', '# Two', '')
    expect(markdownChunks(markdown, markdown.length)).toEqual([markdown])
  })

  test('pieces start at headings after a blank line once a piece is long enough, and join to the document', () => {
    const markdown = lines('# One', 'a paragraph long enough', '# Close', '', 'short', '', '# Two', 'text', '', '#tag', '', '## Three', '')
    expect(pieceStarts(markdown)).toEqual(['# Two', '## Three'])
    expect(markdownChunks(markdown, 10).join('')).toBe(markdown)
  })

  test.each([
    ['a backtick fence', ['```md', '', '# inside', '```']],
    ['a tilde fence', ['~~~', '', '# inside', '~~~']],
    ['a longer fence around a shorter one', ['````', '```', '', '# inside', '```', '', '# inside too', '````']],
    ['an indented fence', ['   ```', '', '# inside', '   ```']],
  ])('no piece starts inside %s', (_, fenced) => {
    const markdown = lines('# One', 'a paragraph long enough', '', ...fenced, '', '# After', 'text', '')
    expect(pieceStarts(markdown)).toEqual(['# After'])
  })

  test('a fence never closed keeps the rest of the document in its piece', () => {
    expect(pieceStarts(lines('# One', 'a paragraph long enough', '', '```', '', '# inside', '', '# inside', ''))).toEqual([])
  })

  test.each([
    ['a link reference definition', '[site]: https://example.invalid/'],
    ['a footnote', 'text[^1]'],
    ['a table of contents block', '[TOC]'],
    ['an HTML block', '<div>'],
    ['a math block', '$$'],
  ])('a document with %s stays whole', (_, line) => {
    const markdown = lines('# One', 'a paragraph long enough', '', line, '', '# Two', 'text', '', '# Three', '')
    expect(markdownChunks(markdown, 10)).toEqual([markdown])
  })

  test('a document with front matter stays whole', () => {
    const markdown = lines('---', 'title: x', '', '# a comment', '---', '# One', 'a paragraph long enough', '', '# Two', '')
    expect(markdownChunks(markdown, 10)).toEqual([markdown])
  })
})
