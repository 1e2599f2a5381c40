// @vitest-environment jsdom
import { beforeAll, describe, expect, it, vi } from 'vitest'
import { Vditor, createVditor } from '../src/editor/markdownEditor.js'
import { snapshotText, textSnapshot } from '../src/editor/textSnapshot.js'
import { editorOptions } from '../src/editor/toolbar.js'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { loadComponentScripts, vditorDist } from './realComponent.js'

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

  it('passes the texts a chart writes as markup through the page\'s filter', async () => {
    const options = []
    window.echarts = { init: () => ({ setOption: (option) => options.push(option) }) }
    const element = document.createElement('div')
    element.innerHTML = '<div class="language-echarts"></div>'
    element.firstChild.textContent = JSON.stringify({
      tooltip: { formatter: '{b}<br><style>.headBar { display: none }</style>' },
      series: [{ data: [{ value: 1, tooltip: { formatter: '<meta http-equiv="refresh" content="0;url=http://127.0.0.1:7201/">{c}' } }] }],
      toolbox: { feature: { dataView: { title: '<b>data</b>', lang: ['<style>.headBar { display: none }</style>view', 'close'] } } },
    })
    Vditor.chartRender(element, '', 'classic')
    await vi.waitFor(() => expect(options).toHaveLength(1))
    const [option] = options
    expect(option.tooltip.formatter).toBe('{b}<br>')
    expect(option.series[0].data[0].tooltip.formatter).toBe('{c}')
    expect(option.toolbox.feature.dataView).toEqual({ title: '<b>data</b>', lang: ['view', 'close'] })
  })
})

// marks a renderer's script loaded, as the component's script loader does once it ran
function markLoaded(id) {
  const marker = document.createElement('script')
  marker.id = id
  document.head.append(marker)
}

describe('what the patched component\'s renderers write, with the page\'s filter', () => {
  it('builds the graphviz worker from its own script address, whatever element carries the marker\'s id', async () => {
    // a document's element found by the loaded script's id, whose address is code in the worker's source
    const hostile = document.createElement('img')
    hostile.id = 'vditorGraphVizScript'
    hostile.setAttribute('src', "http://['.slice(99)+(fetch('larkspur://localhost/PROOF'),'larkspur://localhost/dist/js/graphviz/full.render.js')+'")
    document.body.append(hostile)
    const sources = []
    vi.stubGlobal('Worker', class {})
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      sources.push(new Promise((read) => {
        const reader = new FileReader()
        reader.onload = () => read(reader.result)
        reader.readAsText(blob)
      }))
      return 'blob:worker'
    })
    window.Viz = class {
      renderSVGElement() {
        return Promise.reject(new Error('<img src="http://127.0.0.1:7201/error">'))
      }
    }
    const element = document.createElement('div')
    element.innerHTML = '<div class="language-graphviz">digraph { a -> b }</div>'
    Vditor.graphvizRender(element, '')
    await vi.waitFor(() => expect(element.querySelector('.vditor-reset--error')).not.toBeNull())
    expect(await Promise.all(sources)).toEqual([`importScripts("${new URL('/dist/js/graphviz/full.render.js', location.href)}");`])
    expect(element.querySelector('img')).toBeNull()
    expect(element.textContent).toBe('graphviz render error: Error: <img src="http://127.0.0.1:7201/error">')
    hostile.remove()
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
  })

  it('shows a math error as text and the math through the filter', async () => {
    window.katex = {
      renderToString: (math) => {
        if (math.includes('begin')) throw new Error(`KaTeX parse error: ${math}`)
        return `<span class="katex">${math}<style>.headBar { opacity: 0 }</style></span>`
      },
    }
    markLoaded('vditorKatexScript')
    markLoaded('vditorKatexChemScript')
    const element = document.createElement('div')
    element.innerHTML =
      '<span class="language-math">\\begin{&lt;img src="http://127.0.0.1:7201/k"&gt;}x\\end{a}</span><span class="language-math">y</span>'
    Vditor.mathRender(element, { cdn: '' })
    await vi.waitFor(() => expect(element.querySelector('.katex')).not.toBeNull())
    expect(element.querySelector('.vditor-reset--error').textContent).toBe('KaTeX parse error: \\begin{<img src="http://127.0.0.1:7201/k">}x\\end{a}')
    expect(element.querySelectorAll('img, style')).toHaveLength(0)
  })

  it('shows a diagram\'s error as text, after its error drawing with the drawing\'s own style only', async () => {
    const text = 'x\n<meta http-equiv="refresh" content="1;url=http://127.0.0.1:7201/x"><style>.headBar { opacity: 0 }</style>'
    window.mermaid = {
      initialize: () => {},
      render: async (id, given) => {
        if (!given.startsWith('graph')) {
          const drawn = document.createElement('div')
          drawn.innerHTML = `<svg id="${id}"><style>#${id} { fill: red } .headBar { opacity: 0 }</style></svg>`
          document.body.append(drawn)
          throw new Error(`No diagram type detected matching given configuration for text: ${given}`)
        }
        return { svg: `<svg id="${id}"><style>#${id} .node { fill: red } .fileRow { color: red }</style><g class="node"></g></svg>` }
      },
    }
    markLoaded('vditorMermaidScript')
    const element = document.createElement('div')
    element.innerHTML = '<div class="language-mermaid"></div><div class="language-mermaid">graph LR; a --> b</div>'
    element.firstChild.textContent = text
    Vditor.mermaidRender(element, '', 'classic')
    await vi.waitFor(() => expect(element.querySelectorAll('[data-processed="true"]')).toHaveLength(2))
    const [failed, drawn] = element.children
    expect(failed.querySelector('meta')).toBeNull()
    expect(failed.querySelector('small').textContent).toBe(`No diagram type detected matching given configuration for text: ${text.replace('\n', '')}`)
    expect(failed.querySelector('small br')).not.toBeNull()
    expect(Array.from(element.querySelectorAll('style'), (style) => style.textContent.replace(/\s+/g, ' '))).toEqual([
      `#${failed.querySelector('svg').id} { fill: red; }`,
      `#${drawn.querySelector('svg').id} .node { fill: red; }`,
    ])
  })

  it('shows markup written in a mind map\'s headings as text, and its converter\'s markup through the filter', async () => {
    ;(0, eval)(readFileSync(join(vditorDist, 'js/markmap/markmap.min.js'), 'utf8'))
    markLoaded('vditorMarkerScript')
    const shown = []
    vi.spyOn(window.markmap.Markmap, 'create').mockReturnValue({ setData: (root) => shown.push(root), fit: () => {} })
    const element = document.createElement('div')
    element.innerHTML = '<pre><code class="language-markmap"></code></pre>'
    element.querySelector('code').textContent = '# <img src="http://127.0.0.1:7201/m"> **bold**\n## [a](javascript:parent.owned=1)\n'
    Vditor.markmapRender(element, '')
    await vi.waitFor(() => expect(shown).toHaveLength(1))
    const [heading] = shown
    const content = document.createElement('div')
    content.innerHTML = heading.content
    expect(content.querySelector('img')).toBeNull()
    expect(content.querySelector('strong').textContent).toBe('bold')
    expect(content.textContent).toBe('<img src="http://127.0.0.1:7201/m"> bold')
    expect(heading.children[0].content).toBe('[a](javascript:parent.owned=1)')
    vi.restoreAllMocks()
  })

  it('shows a PlantUML drawing as a picture of the service\'s drawing', async () => {
    window.plantumlEncoder = { encode: (text) => `encoded-${text.length}` }
    markLoaded('vditorPlantumlScript')
    const element = document.createElement('div')
    element.innerHTML = '<div class="language-plantuml">a -> b</div>'
    Vditor.plantumlRender(element, '')
    await vi.waitFor(() => expect(element.querySelector('img')).not.toBeNull())
    expect(element.querySelector('img').getAttribute('src')).toBe('https://www.plantuml.com/plantuml/svg/~1encoded-6')
    expect(element.querySelector('object')).toBeNull()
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
