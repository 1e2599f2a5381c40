// @vitest-environment jsdom
import { beforeAll, describe, expect, test } from 'vitest'
import { Vditor } from '../src/editor/markdownEditor.js'
import { CHART_SAMPLES } from '../src/editor/chartSamples.js'
import { addedToolbarItems } from '../src/editor/toolbar.js'
import { insertBlock } from '../src/editor/insertions.js'
import { loadComponentScripts } from './realComponent.js'

// Insertions into the middle of a paragraph, with the real component in its WYSIWYG mode.

let editor

beforeAll(async () => {
  loadComponentScripts({ highlighter: false })
  document.body.innerHTML = '<div id="vditor"></div>'
  await new Promise((after) => {
    editor = new Vditor('vditor', { cdn: '', mode: 'wysiwyg', lang: 'zh_CN', cache: { enable: false }, after })
  })
}, 60_000)

/** Puts the caret right after `text` in the editing area, as a click there would. */
function caretAfter(text) {
  const area = document.querySelector('#vditor .vditor-wysiwyg .vditor-reset')
  const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT)
  let node
  while ((node = walker.nextNode()) && !node.textContent.includes(text));
  const range = document.createRange()
  range.setStart(node, node.textContent.indexOf(text) + text.length)
  getSelection().removeAllRanges()
  getSelection().addRange(range)
}

describe('insertions in the middle of a paragraph', () => {
  const chartEntry = (name) => addedToolbarItems(() => editor).chart.toolbar.find((entry) => entry.name === name)

  test.each(CHART_SAMPLES.map((sample) => [sample.name, sample.text]))(
    'the %s sample becomes a closed block between the two halves, and a picture after it a line of its own',
    (name, text) => {
      editor.setValue('before the chart and after\n')
      caretAfter('before the chart')
      chartEntry(name).click()
      insertBlock(editor, '![alt](data:x)')
      // the component drops spaces at the end of a line (the class sample's last line is spaces only)
      const spacesAtLineEnd = / +\n/g
      const markdown = editor.getValue().replace(spacesAtLineEnd, '\n')
      const block = (text + '\n').replace(spacesAtLineEnd, '\n')
      expect(markdown.startsWith('before the chart\n\n' + block + '\n![alt](data:x)\n\n')).toBe(true)
      // the second half stays a paragraph of its own (the space before it counts for nothing there)
      expect(markdown).toMatch(/\n\n ?and after\n*$/)
    },
  )
})
