// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest'
import { exportChoices, EXPORT_TEXTS } from '../src/editor/exportChoices.js'
import { contentStyles, exportFileName, highlightedContent, standaloneHtml } from '../src/editor/exportDocument.js'
import { createRequire } from 'node:module'

// the highlighter and the maths renderer the component loads into the page
const require = createRequire(import.meta.url)
const hljs = require('vditor/dist/js/highlight.js/highlight.min.js')
const katex = require('vditor/dist/js/katex/katex.min.js')

// The component's export item as it builds it: a button, and a panel of three choices whose own click handler
// (bubbling, on the panel) would save in its own way.
function componentExportItem() {
  const item = document.createElement('div')
  item.innerHTML =
    '<button data-type="export"></button><div class="vditor-hint"><button data-type="markdown">Markdown</button>' +
    '<button data-type="pdf">PDF</button><button data-type="html">HTML</button></div>'
  const componentOwn = vi.fn()
  item.querySelector('.vditor-hint').addEventListener('click', componentOwn)
  document.body.appendChild(item)
  return { item, componentOwn }
}

function mountChoices({ fileName = '笔记.md' } = {}) {
  const blobs = new Map()
  const urls = {
    createObjectURL: vi.fn((blob) => {
      const address = `blob:test/${blobs.size + 1}`
      blobs.set(address, blob)
      return address
    }),
    revokeObjectURL: vi.fn(),
  }
  const links = []
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function () {
    links.push({ name: this.download, address: this.href, inPage: document.body.contains(this) })
  })
  const notify = { success: vi.fn(), error: vi.fn() }
  const editor = { getValue: () => '# Notes\n\nText.\n', getHTML: () => '<h1 id="notes">Notes</h1>\n<p>Text.</p>\n' }
  const { item, componentOwn } = componentExportItem()
  editor.vditor = { toolbar: { elements: { export: item } } }
  const choices = exportChoices({ getEditor: () => editor, fileName: () => fileName, notify, urls })
  choices.takeOverExportItem(editor)
  const choose = (type) => item.querySelector(`button[data-type="${type}"]`).click()
  return { choices, item, componentOwn, links, blobs, urls, notify, choose }
}

// jsdom's Blob has no text()
function blobText(blob) {
  return new Promise((resolve) => {
    const reader = new FileReader()
    reader.onload = () => resolve(reader.result)
    reader.readAsText(blob)
  })
}

afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
  document.head.innerHTML = ''
})

describe('the export item', () => {
  test('Markdown and HTML are saved through a download of the page; the component saves nothing; PDF is gone', async () => {
    const mounted = mountChoices()
    expect(mounted.item.querySelector('button[data-type="pdf"]')).toBeNull()

    mounted.choose('markdown')
    mounted.choose('html')
    expect(mounted.componentOwn).not.toHaveBeenCalled()
    expect(mounted.links.map(({ name, inPage }) => [name, inPage])).toEqual([['笔记.md', true], ['笔记.html', true]])
    expect(await blobText(mounted.blobs.get(mounted.links[0].address))).toBe('# Notes\n\nText.\n')
    const page = await blobText(mounted.blobs.get(mounted.links[1].address))
    expect(page).toContain('<div class="vditor-reset">\n<h1 id="notes">Notes</h1>')
    expect(page).toContain('<title>笔记</title>')
    expect(page).not.toMatch(/<(script|link)\b|\/dist\//)
    expect(mounted.item.querySelector('.vditor-hint').style.display).toBe('none')
  })

  test('every export ends with a notice naming the file or saying why, except one cancelled in the dialog', () => {
    const mounted = mountChoices()
    for (let i = 0; i < 3; i++) mounted.choose('markdown')
    mounted.choices.downloadEnded({ payload: { state: 'saved', path: '/home/ada/Downloads/笔记.md' } })
    mounted.choices.downloadEnded({ payload: { state: 'failed', path: '/mnt/full/笔记.md', error: 'No space left on device (os error 28)' } })
    mounted.choices.downloadEnded({ payload: { state: 'cancelled' } })
    expect(mounted.notify.success.mock.calls.map(([notice]) => [notice.title, notice.content])).toEqual([
      [EXPORT_TEXTS.saved, '/home/ada/Downloads/笔记.md'],
    ])
    expect(mounted.notify.error.mock.calls.map(([notice]) => [notice.title, notice.content])).toEqual([
      [EXPORT_TEXTS.failed, '/mnt/full/笔记.md No space left on device (os error 28)'],
    ])
    // each saved blob is let go once its download has ended
    expect(mounted.urls.revokeObjectURL.mock.calls.map(([address]) => address)).toEqual(['blob:test/1', 'blob:test/2', 'blob:test/3'])
  })
})

describe('the exported document', () => {
  test.each([
    ['笔记.md', '.html', '笔记.html'],
    ['notes.MARKDOWN', '.md', 'notes.md'],
    ['a.md.txt', '.md', 'a.md.txt.md'],
    [undefined, '.md', '导出.md'],
    ['.md', '.html', '导出.html'],
  ])('%s exports as %s', (name, extension, offered) => {
    expect(exportFileName(name, extension)).toBe(offered)
  })

  test('keeps the content styles of the page, inside the file, and nothing of the page around them', () => {
    document.head.innerHTML =
      '<style>.vditor-reset h1 { color: rgb(1, 2, 3); } .sidebar { display: none; } .hljs-keyword { color: red; }' +
      ' .vditor-wysiwyg > .vditor-reset > h1::before { content: "H1"; } .vditor .vditor-reset { padding: 0; }' +
      ' .vditor-reset code::after { content: "</style><script>alert(1)</script>"; }</style>'
    const styles = contentStyles(document.styleSheets)
    expect(styles).toContain('.vditor-reset h1')
    expect(styles).toContain('.hljs-keyword')
    expect(styles).not.toMatch(/\.sidebar|\.vditor-wysiwyg|\.vditor /) // the page's own and the editing modes'

    const page = standaloneHtml({ title: '<b>x</b>', body: '<h1>Notes</h1>', styles })
    const parsed = new DOMParser().parseFromString(page, 'text/html')
    expect(parsed.title).toBe('<b>x</b>')
    expect(parsed.querySelectorAll('script, link')).toHaveLength(0)
    expect(parsed.querySelector('style').textContent).toContain('.vditor-reset h1')
    expect(parsed.querySelector('meta[http-equiv="Content-Security-Policy"]').content).toMatch(/default-src 'none'/)
  })
})

describe('code and maths in the exported document', () => {
  const html =
    '<pre><code class="language-python">def f(): pass\n</code></pre>\n<pre><code>const x = 1\n</code></pre>\n' +
    '<p>Inline <span class="language-math">\u200bx^2</span>, broken <span class="language-math">\\frac{</span></p>\n' +
    '<div class="language-math">a+b</div>\n<div class="language-mermaid">graph TD\nA--&gt;B</div>'

  test('are written out by the page\'s highlighter and maths renderer, diagrams stay as text', () => {
    const shown = document.createElement('div')
    shown.innerHTML = highlightedContent(html, { hljs, katex, document })
    const [python, plain] = shown.querySelectorAll('pre > code')
    expect(python.querySelector('.hljs-keyword').textContent).toBe('def')
    expect(plain.querySelector('.hljs-keyword').textContent).toBe('const') // no language: as JavaScript
    const maths = shown.querySelectorAll('.language-math')
    expect(maths[0].querySelector('math msup')).not.toBeNull()
    expect(maths[1].textContent).toContain('\\frac{') // an error shows the source, nothing is thrown
    expect(maths[2].querySelector('math[display="block"]')).not.toBeNull()
    expect(shown.querySelector('.language-mermaid').textContent).toBe('graph TD\nA-->B')
  })

  test('without them the HTML stays as it is', () => {
    expect(highlightedContent(html, { document })).toBe(html)
  })
})
