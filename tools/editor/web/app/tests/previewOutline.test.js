// @vitest-environment jsdom
import { expect, test } from 'vitest'
import { CURRENT_OUTLINE_CLASS, leadsToOwnPages, markCurrentHeading } from '../src/editor/previewOutline.js'

function setUp() {
  const content = document.createElement('div')
  content.innerHTML = '<h1 id="one">1</h1><p>text</p><hr><h2 id="two">2</h2><div><h3 id="inner">x</h3></div><h3 id="three">3</h3>'
  const tops = { one: 0, two: 700, three: 1500 }
  for (const heading of content.querySelectorAll('h1, h2, h3')) {
    Object.defineProperty(heading, 'offsetTop', { value: tops[heading.id] ?? 0 })
  }
  const outline = document.createElement('div')
  outline.innerHTML = ['one', 'two', 'inner', 'three'].map((id) => `<span data-target-id="${id}">${id}</span>`).join('')
  const marked = () => [...outline.querySelectorAll('.' + CURRENT_OUTLINE_CLASS)].map((span) => span.dataset.targetId)
  return { content, outline, marked }
}

test('the last heading above the reading position is marked; without a passing heading the mark stays', () => {
  const { content, outline, marked } = setUp()
  markCurrentHeading(content, outline) // no position: nothing marked
  expect(marked()).toEqual([])
  markCurrentHeading(content, outline, 0 + 500)
  expect(marked()).toEqual(['one'])
  markCurrentHeading(content, outline, 1200)
  expect(marked()).toEqual(['two'])
  markCurrentHeading(content, outline, 5000)
  expect(marked()).toEqual(['three']) // a heading nested deeper is not one of the content's headings
  markCurrentHeading(content, outline, 100) // back above the first heading
  expect(marked()).toEqual(['three'])
})

const PAGE = 'larkspur://localhost/#/editorpreview'
const DEVELOPMENT_PAGE = 'http://localhost:5173/#/editorpreview'

test.each([
  [PAGE, 'larkspur://localhost/?x#/editor', true],
  [PAGE, 'LARKSPUR://other/#/editor', true],
  [PAGE, '//localhost/index.html', true],
  [PAGE, 'notes.md', true],
  [PAGE, '/#/editor', true],
  [PAGE, 'https://example.org/', false],
  [PAGE, 'mailto:a@example.org', false],
  [PAGE, 'http://[bad', false],
  [DEVELOPMENT_PAGE, 'http://localhost:5173/#/editor', true],
  [DEVELOPMENT_PAGE, 'http://localhost:8080/', false],
])('on %s a link to %s leads to the program\'s own pages: %s', (page, address, own) => {
  const link = document.createElement('a')
  link.setAttribute('href', address)
  expect(leadsToOwnPages(link, page)).toBe(own)
})
