// @vitest-environment jsdom
import { createRequire } from 'node:module'
import { readFileSync } from 'node:fs'
import { runInThisContext } from 'node:vm'
import { afterEach, expect, test } from 'vitest'
import { keepMindMapHighlighterManual } from '../src/editor/mindMapHighlighter.js'

const MIND_MAP_SCRIPT = readFileSync(createRequire(import.meta.url).resolve('vditor/dist/js/markmap/markmap.min.js'), 'utf8')

// a drawn chemistry block and a highlighted code block, as the component leaves them
const RENDERED =
  '<pre><code class="language-smiles" data-processed="true"><svg id="drawn"><text>HO</text></svg></code></pre>' +
  '<pre><code class="hljs language-python"><span class="hljs-keyword">def</span> f(): pass</code></pre>'

// loads the renderer as the component does, then gives its start-up time to run
async function loadMindMapRenderer() {
  const script = document.createElement('script')
  document.head.appendChild(script)
  runInThisContext(MIND_MAP_SCRIPT)
  script.dispatchEvent(new Event('load'))
  await new Promise((resolve) => setTimeout(resolve, 100))
}

afterEach(() => {
  globalThis.Prism = undefined // the script declares it: it stays, emptied
  document.head.innerHTML = ''
  document.body.innerHTML = ''
})

test.each([
  ['without the setting, loading the mind-map renderer rewrites the rendered blocks', false],
  ['with the setting, the rendered blocks stay as they were drawn', true],
])('%s', async (_, manual) => {
  if (manual) keepMindMapHighlighterManual()
  document.body.innerHTML = RENDERED
  await loadMindMapRenderer()
  expect(typeof globalThis.Prism.highlightAll).toBe('function') // its highlighter loaded
  expect(document.body.innerHTML === RENDERED).toBe(manual)
})
