// @vitest-environment jsdom
import { beforeAll, describe, expect, it, vi } from 'vitest'
import { Vditor, createVditor } from '../src/editor/markdownEditor.js'
import { snapshotText, textSnapshot } from '../src/editor/textSnapshot.js'
import { editorOptions } from '../src/editor/toolbar.js'
import { loadComponentScripts } from './realComponent.js'

// The Markdown component as the page imports it (realComponent.js). Checks each hook of the patch
// (patches/vditor-3.10.8.patch) the page relies on (see patches/README.md).

const DOCUMENT = '# Title\n\n```js\nlet a = 1\n```\n\ntext\n\n```python\nb = 2\nc = 3\n```\n'

let editor
const calls = { renderPreviews: [], inputPaused: 0, input: 0 }

beforeAll(async () => {
  loadComponentScripts()
  document.body.innerHTML = '<div id="vditor"></div>'
  await new Promise((after) => {
    editor = new Vditor('vditor', {
      cdn: '',
      mode: 'wysiwyg',
      lang: 'zh_CN',
      cache: { enable: false },
      undoDelay: 10,
      preview: { hljs: { lineNumber: true } },
      renderPreviews: (previews, render, together) => calls.renderPreviews.push({ previews, render, together }),
      inputPaused: () => calls.inputPaused++,
      input: () => calls.input++,
      after,
    })
  })
})

describe('the patched Markdown component', () => {
  it('hands a fill\'s code block previews to renderPreviews, which renders them when and how it likes', () => {
    calls.renderPreviews.length = 0
    editor.setValue(DOCUMENT)
    expect(calls.renderPreviews).toHaveLength(1)
    const { previews, render, together } = calls.renderPreviews[0]
    expect(previews).toHaveLength(2)
    // nothing rendered by the fill itself
    for (const preview of previews) {
      expect(preview.classList.contains('vditor-wysiwyg__preview')).toBe(true)
      expect(preview.getAttribute('data-render')).toBe('2')
    }
    together(() => previews.forEach(render))
    for (const preview of previews) {
      expect(preview.getAttribute('data-render')).toBe('1')
      expect(preview.querySelector('code.hljs')).not.toBeNull()
      expect(preview.querySelectorAll('.vditor-linenumber__rows > span')).toHaveLength(preview === previews[0] ? 1 : 2)
    }
    expect(editor.getValue()).toBe(DOCUMENT)
  })

  it('highlights at once once the highlighter is loaded; within together the line numbers come when it ends', () => {
    const element = document.createElement('div')
    element.innerHTML = '<pre><code class="language-js">a\nb\n</code></pre>'
    const { together } = calls.renderPreviews[0]
    const returned = together(() => {
      Vditor.highlightRender({ lineNumber: true }, element, '')
      expect(element.querySelector('code').classList.contains('hljs')).toBe(true)
      expect(element.querySelector('.vditor-linenumber__rows')).toBeNull()
      return 'done'
    })
    expect(returned).toBe('done')
    expect(element.querySelectorAll('.vditor-linenumber__rows > span')).toHaveLength(2)
  })

  it('tells the page only that the user paused typing, never hands it the text', async () => {
    editor.setValue('one\n')
    calls.inputPaused = 0
    calls.input = 0
    editor.focus()
    editor.insertValue('two ')
    await vi.waitFor(() => expect(calls.inputPaused).toBe(1))
    expect(calls.input).toBe(0)
    expect(editor.getValue()).toContain('two')
  })

  it('loads its scripts by address, never as inline text', () => {
    const icons = document.getElementById('vditorIconScript')
    expect(icons.getAttribute('src')).toBe('/dist/js/icons/ant.js')
    expect(icons.text).toBe('')
  })

  it('reads a chart\'s options as data; code in their place shows an error instead of running', async () => {
    const options = []
    window.echarts = { init: () => ({ setOption: (option) => options.push(option) }) }
    const marker = document.createElement('script')
    marker.id = 'vditorEchartsScript'
    document.head.append(marker)
    const element = document.createElement('div')
    element.innerHTML = '<div class="language-echarts">{title: {text: \'x\'}, // a note\n series: [0x10, Infinity,],}</div>' +
      '<div class="language-echarts">(() => { globalThis.chartCodeRan = true; return {} })()</div>'
    Vditor.chartRender(element, '', 'classic')
    await vi.waitFor(() => expect(element.querySelector('.vditor-reset--error')).not.toBeNull())
    expect(options).toEqual([{ title: { text: 'x' }, series: [16, Infinity] }])
    expect(element.querySelector('.vditor-reset--error').textContent).toContain('SyntaxError')
    expect(globalThis.chartCodeRan).toBeUndefined()
  })
})

describe('the page\'s editor on the patched component', () => {
  it('fills with the page\'s options: previews rendered once the document is shown, then the fill\'s snapshot', async () => {
    document.body.innerHTML = '<div id="vditor"></div>'
    const paused = vi.fn()
    let page
    await new Promise((after) => {
      page = createVditor(editorOptions({ getEditor: () => page, after, input: () => {}, inputPaused: paused }))
    })
    await page.prepareValue(DOCUMENT)
    page.setValue(DOCUMENT, true)
    const previews = [...page.vditor.wysiwyg.element.querySelectorAll('.vditor-wysiwyg__preview')]
    expect(previews).toHaveLength(2)
    expect(previews.map((preview) => preview.getAttribute('data-render'))).toEqual(['2', '2'])
    await vi.waitFor(() => expect(previews.map((preview) => preview.getAttribute('data-render'))).toEqual(['1', '1']))
    expect(previews[1].querySelectorAll('.vditor-linenumber__rows > span')).toHaveLength(2)
    const filled = page.filledSnapshot()
    expect(filled.content).toBe(textSnapshot(page).content)
    expect(snapshotText(page, filled)).toBe(DOCUMENT)
    expect(page.getValue()).toBe(DOCUMENT)
    expect(paused).not.toHaveBeenCalled()
  })
})
