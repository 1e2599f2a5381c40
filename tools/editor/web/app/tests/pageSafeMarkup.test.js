// @vitest-environment jsdom
import { createRequire } from 'node:module'
import { runInThisContext } from 'node:vm'
import { readFileSync } from 'node:fs'
import { beforeAll, describe, expect, it } from 'vitest'
import { guardConverter, safeDocumentMarkup } from '../src/editor/pageSafeMarkup.js'
import { externalContentText, onlineVideoText } from '../src/editor/toolbar.js'

const PAGE = 'larkspur://localhost/#/editor'

// the component's own converter, set up as the pages set it up (sanitising on)
let converter
beforeAll(() => {
  const require = createRequire(import.meta.url)
  runInThisContext(readFileSync(require.resolve('vditor/dist/js/lute/lute.min.js'), 'utf8'))
  converter = globalThis.Lute.New()
  converter.SetSanitize(true)
  guardConverter(converter, PAGE)
}, 60_000) // the converter is a large script: loading it takes a while on a busy machine

function parsed(html) {
  const template = document.createElement('template')
  template.innerHTML = html
  return template.content
}

const HOSTILE = [
  ['a base element', '<base href="http://127.0.0.1:7201/">\n\nInline math $x^2$ here.', 'base'],
  ['a base element inside a paragraph', 'text <BASE\nHREF="http://127.0.0.1:7201/"> more', 'base'],
  ['a style sheet link', '<link rel="stylesheet" href="http://127.0.0.1:7201/x.css">', 'link'],
  ['a meta refresh', '<meta http-equiv="refresh" content="0;url=http://127.0.0.1:7201/">', 'meta'],
  ['a frame of the program', '<iframe src="larkspur://localhost/#/editor"></iframe>', 'iframe'],
  ['a frame of a relative address', '<iframe src="/#/editor"></iframe>', 'iframe'],
  ['a frame without address', '<iframe></iframe>', 'iframe'],
  ['an object of the program', '<object data="/#/editor" type="text/html"></object>', 'object'],
  ['an embed of the program', '<embed src="larkspur://localhost/">', 'embed'],
  ['a form', '<form action="http://127.0.0.1:7201/"><input name="q"><button>send</button></form>', 'form'],
]

describe('the markup of a document', () => {
  it.each(HOSTILE)('holds no %s in the page, in every conversion', (_, markdown, selector) => {
    for (const conversion of ['Md2VditorDOM', 'Md2HTML', 'Md2VditorIRDOM']) {
      const markup = converter[conversion](markdown)
      expect(parsed(markup).querySelector(selector), conversion).toBeNull()
    }
    // the block's text in the editing area keeps what the document says
    expect(parsed(converter.Md2VditorDOM(markdown)).textContent).toMatch(new RegExp(selector, 'i'))
  })

  it('keeps frames of remote web pages and everything else', () => {
    const markup =
      '<p>Plain <b>bold</b> <img src="https://pictures.example/a.png"></p>' +
      '<iframe src="https://player.example/p.html"></iframe><video src="https://video.example/a.mp4"></video>'
    const kept = parsed(safeDocumentMarkup(markup, { pageAddress: PAGE }))
    expect(kept.querySelector('iframe').getAttribute('src')).toBe('https://player.example/p.html')
    expect(kept.querySelector('img')).not.toBeNull()
    expect(kept.querySelector('video')).not.toBeNull()
  })

  it('frames a remote page in a sandbox that cannot move the program\'s window, whatever the document says', () => {
    for (const frame of ['<iframe src="https://player.example/p.html"></iframe>', '<iframe src="https://player.example/p.html" sandbox="allow-scripts allow-top-navigation"></iframe>']) {
      const sandbox = parsed(safeDocumentMarkup(frame, { pageAddress: PAGE })).querySelector('iframe').getAttribute('sandbox')
      expect(sandbox.split(' ')).toEqual(expect.arrayContaining(['allow-scripts', 'allow-same-origin']))
      expect(sandbox).not.toMatch(/top-navigation/)
    }
    // the document's text keeps its own frame as written
    const markdown = '<iframe src="https://player.example/p.html"></iframe>\n'
    expect(converter.VditorDOM2Md(converter.Md2VditorDOM(markdown))).toBe(markdown)
  })

  it('loses a frame whose address resolves to the program\'s scheme on another host', () => {
    expect(safeDocumentMarkup('<iframe src="//player.example/p.html"></iframe>', { pageAddress: PAGE })).toBe('')
  })

  it('keeps the frame and the video that the toolbar entries insert, at their secure addresses', () => {
    for (const conversion of ['Md2VditorDOM', 'Md2HTML']) {
      const markup = parsed(converter[conversion](externalContentText() + '\n\n' + onlineVideoText()))
      expect(markup.querySelector('iframe')?.getAttribute('src'), conversion).toMatch(/^https:\/\/[^/]+\/player\.html\?/)
      expect(markup.querySelector('video')?.getAttribute('src'), conversion).toMatch(/^https:\/\//)
    }
  })

  it('is returned as it is when it holds nothing to take out', () => {
    const markup = '<p data-block="0">a &lt;base href="x"&gt; text<wbr></p>'
    expect(safeDocumentMarkup(markup, { pageAddress: PAGE })).toBe(markup)
  })
})
