import { describe, expect, it } from 'vitest'
import { highlightCode } from '../src/response/codeFormat.js'
import { rowHighlighter } from '../src/response/rowMarkup.js'
import { rowsOfText, textRows } from '../src/response/textRows.js'

// The text a markup shows, its tags taken out and its characters unescaped.
const shownText = (markup) => markup.replace(/<[^>]*>/g, '').replaceAll('&lt;', '<').replaceAll('&amp;', '&')

describe('highlighted rows of the read-only view', () => {
  it('highlights each row on its own, escaping what the answer holds, continued rows included', () => {
    const text = '<div class="row"><a href="/x">a &amp; b</a></div>\n/* a comment\nover two lines */\n<img src=x onerror=alert(1)>' + 'y'.repeat(25)
    const rows = rowsOfText(text, textRows(text, 20))
    const markupOf = rowHighlighter(rows, highlightCode)
    const markup = Array.from({ length: rows.count }, (_, row) => markupOf(row))
    expect(markup.map(shownText)).toEqual(Array.from({ length: rows.count }, (_, row) => rows.text(row)))
    expect(markup.join('')).not.toMatch(/<(div|a|img)\b/) // no tag of the answer reaches the page as markup
    expect(markup[0]).toContain('<span class="token')
  })

  it('highlights a row once while it is kept, and keeps only the rows seen last', () => {
    const rows = rowsOfText('a\nb\nc\nd')
    const highlighted = []
    const markupOf = rowHighlighter(rows, (text) => (highlighted.push(text), `<b>${text}</b>`), 2)
    for (const row of [0, 1, 0, 2, 0, 1]) markupOf(row)
    expect(highlighted).toEqual(['a', 'b', 'c', 'b'])
    expect(markupOf(3)).toBe('<b>d</b>')
  })
})
