// @vitest-environment jsdom
import { expect, test } from 'vitest'
import { CURRENT_OUTLINE_CLASS, markCurrentHeading } from '../src/editor/previewOutline.js'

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
