// @vitest-environment jsdom
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'
import { beforeAll, describe, expect, it, vi } from 'vitest'
import { Vditor, createVditor } from '../src/editor/markdownEditor.js'
import { snapshotText, textSnapshot } from '../src/editor/textSnapshot.js'
import { editorOptions } from '../src/editor/toolbar.js'

// The Markdown component as the page imports it: node_modules/vditor/dist/index.js with patches/vditor-3.10.8.patch
// applied, with its own converter (lute), strings and highlighter run in the page as the program loads them. Checks
// each hook of the patch the page relies on (see patches/README.md).

const require = createRequire(import.meta.url)
const vditorDist = join(dirname(require.resolve('vditor/package.json')), 'dist')

// runs one of the component's scripts and marks it loaded under the id the component looks for
function runComponentScript(path, id) {
  ;(0, eval)(readFileSync(join(vditorDist, path), 'utf8'))
  const marker = document.createElement('script')
  marker.id = id
  document.head.append(marker)
}

const DOCUMENT = '# Title\n\n```js\nlet a = 1\n```\n\ntext\n\n```python\nb = 2\nc = 3\n```\n'

let editor
const calls = { renderPreviews: [], inputPaused: 0, input: 0 }

beforeAll(async () => {
  // what jsdom lacks: the engine's editing commands, and the rendered text (here the text as it stands)
  document.execCommand = () => false
  if (!('innerText' in HTMLElement.prototype)) {
    Object.defineProperty(HTMLElement.prototype, 'innerText', { get() { return this.textContent } })
  }
  runComponentScript('js/i18n/zh_CN.js', 'vditorI18nScriptzh_CN')
  runComponentScript('js/lute/lute.min.js', 'vditorLuteScript')
  runComponentScript('js/highlight.js/highlight.min.js', 'vditorHljsScript')
  runComponentScript('js/highlight.js/third-languages.js', 'vditorHljsThirdScript')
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

describe('typing into the page\'s editor keeps the rest of the text where it was', () => {
  let page
  beforeAll(async () => {
    document.body.innerHTML = '<div id="vditor"></div>'
    await new Promise((after) => {
      page = createVditor(editorOptions({ getEditor: () => page, after, input: () => {}, inputPaused: () => {} }))
    })
  })

  // Types `typed` at the end of the text of the first block holding `after`, as the engine leaves a typed key: the
  // character in the text node, the caret after it, an input event.
  function typeAfter(after, typed) {
    const area = page.vditor.wysiwyg.element
    const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT)
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(after)
      if (at < 0) continue
      node.insertData(at + after.length, typed)
      getSelection().collapse(node, at + after.length + typed.length)
      area.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: typed, bubbles: true }))
      return
    }
    throw new Error(`"${after}" is not in the text`)
  }

  const NOTES = '# Notes\n\nSee [the guide][g] for details.\n\n[g]: https://example.invalid/guide\n\n## Next\n\nLast line.\n'
  it.each([
    ['a reference definition, typed before it', NOTES, 'details.'],
    ['a reference definition, typed after it', NOTES, 'Last line.'],
    ['two definition blocks apart', '[a]: https://example.invalid/a\n\nUses [one][a] and [two][b].\n\n[b]: https://example.invalid/b\n\n## End\n\nLast.\n', 'two'],
    ['a footnote', '# Notes\n\nA claim[^1] here.\n\n[^1]: The source of it.\n\n## Next\n\nLast line.\n', 'here'],
    ['front matter and an HTML block', '---\ntitle: notes\n---\n\n# Notes\n\n<div class="box">\nboxed\n</div>\n\nText after the box.\n', 'after'],
  ])('%s', (kind, markdown, after) => {
    page.setValue(markdown, true)
    typeAfter(after, 'X')
    const edited = markdown.replace(after, `${after}X`)
    const { lute } = page.vditor
    expect(page.getValue()).toBe(lute.VditorDOM2Md(lute.Md2VditorDOM(edited)))
  })
})
