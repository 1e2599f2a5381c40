// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { safeRendererMarkup } from '../src/editor/rendererMarkup.js'

const PAGE = 'larkspur://localhost/#/editor'

function parsed(html) {
  const template = document.createElement('template')
  template.innerHTML = html
  return template.content
}

const safe = (html) => parsed(safeRendererMarkup(html, PAGE))

// what a diagram's text can put into a renderer's markup (an error message quoting it, a label)
const HOSTILE = [
  ['a meta refresh', '<meta http-equiv="refresh" content="1;url=http://127.0.0.1:7201/x">', 'meta'],
  ['a style element', '<style>.fileRow[title*="diary"] { background-image: url(http://127.0.0.1:7201/leak) }</style>', 'style'],
  ['a base element', '<base href="http://127.0.0.1:7201/">', 'base'],
  ['a style sheet link', '<link rel="stylesheet" href="http://127.0.0.1:7201/x.css">', 'link'],
  ['a script', '<script>parent.owned = 1</script>', 'script'],
  ['a form', '<form action="http://127.0.0.1:7201/"><input></form>', 'form'],
  ['an object', '<object data="larkspur://localhost/"></object>', 'object'],
  ['an embed', '<embed src="larkspur://localhost/">', 'embed'],
  ['a frame of the program', '<iframe src="/#/editor"></iframe>', 'iframe'],
  ['a handler', '<img src="x.png" onerror="parent.owned = 1">', '[onerror]'],
  ['a script address', '<a href=" java\tscript:parent.owned = 1">a</a>', '[href]'],
  ['a script address in character references', '<a href="&#106;avascript&colon;parent.owned = 1">a</a>', '[href]'],
  ['a script address in a drawing', '<svg><a xlink:href="javascript:parent.owned = 1"><text>a</text></a></svg>', 'a[*|href]'],
  ['an HTML data address', '<a href="data:text/html,<script>parent.owned = 1</script>">a</a>', '[href]'],
  ['markup in a label of a drawing', '<svg id="mermaid-1"><foreignObject><div><style>.headBar { opacity: 0 }</style></div></foreignObject></svg>', 'style'],
]

describe('the markup a renderer writes', () => {
  it.each(HOSTILE)('holds no %s', (_, markup, selector) => {
    expect(safe(`<div>before${markup}after</div>`).querySelector(selector)).toBeNull()
  })

  it('keeps drawings, pictures, frames of remote pages and what else a renderer draws', () => {
    const markup =
      '<span class="katex"><span style="height: 1em">x</span></span><img src="data:image/png;base64,AAAA">' +
      '<svg id="mermaid-2"><g><path d="M0 0"></path><use href="#mermaid-2_arrow"></use></g></svg>' +
      '<iframe src="https://player.example/p.html"></iframe>'
    const kept = safe(markup)
    expect(kept.querySelector('.katex span').getAttribute('style')).toBe('height: 1em')
    expect(kept.querySelector('img').getAttribute('src')).toBe('data:image/png;base64,AAAA')
    expect(kept.querySelector('use').getAttribute('href')).toBe('#mermaid-2_arrow')
    expect(kept.querySelector('iframe')).not.toBeNull()
  })

  it('keeps of a drawing\'s own style only the rules that apply inside that drawing', () => {
    const style =
      '#mermaid-3 { fill: #333 } #mermaid-3 .node rect, #mermaid-3 > g { stroke: red } ' +
      '#mermaid-3 .label:is(.a, .b) { color: blue } ' +
      // each of these reaches beyond the drawing
      '.fileRow { color: red } #mermaid-3 ~ * { display: none } #mermaid-3 + .sidebar { opacity: 0 } ' +
      '#mermaid-3, .headBar { opacity: 0 } #mermaid-30 { opacity: 0 } :is(#mermaid-3, body) { opacity: 0 } ' +
      '#mermaid-3 { & ~ .headBar { opacity: 0 } } @import url(http://127.0.0.1:7201/x.css); ' +
      '@font-face { font-family: x; src: url(http://127.0.0.1:7201/font) }'
    const kept = safe(`<svg id="mermaid-3"><style>${style}</style><g></g></svg>`).querySelector('style').textContent
    const rules = kept.split('\n').map((rule) => rule.slice(0, rule.indexOf('{')).trim())
    expect(rules).toEqual(['#mermaid-3', '#mermaid-3 .node rect, #mermaid-3 > g', '#mermaid-3 .label:is(.a, .b)'])
  })
})
