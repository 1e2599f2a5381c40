// A document written by an attacker, in the real editor: opened at start and again from its stored row, in the
// Editor page and in the preview window. Nothing of it runs, loads or re-bases the page: the attacker's server
// (loopback, recording every request) hears of nothing but a harmless picture that follows the markup, no file is
// written through the bridge, the user's browser is not sent anywhere, and the page keeps its title strip. The
// renderers still come from the program's own files and draw (math, diagrams, graphs, mind maps; a chart block of
// code shows the component's error), and what they write passes the same rules: a diagram's or a formula's error
// quoting the document's markup, a mind map's heading holding markup, the same pasted as HTML. No element of the
// document stands in for one of the component's: its script markers (the graphviz worker's script address among
// them) are found only where the component put them.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { frameCall } from '../lib/bridge.mjs'
import { clickElementWithText } from '../lib/elements.mjs'
import { HARMLESS_PICTURE, hostileMarkup, hostileScript, READABLE_FRAMES, startHostileServer } from '../lib/hostile_server.mjs'
import { installRecordingBrowser } from '../lib/recording_browser.mjs'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, SHOWN_AREA, skipWithoutEditor, startEditor } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

// Markup that restyles the page (hides its title strip) and tells the attacker's server it did.
function pageStyle(origin, name) {
  return `<style>.headBar { display: none !important; background-image: url(${origin}/${name}) }</style>`
}

// A diagram naming no diagram type: its error quotes its whole text, here a refresh and a style.
function diagramWithoutType(origin, name) {
  return `<meta http-equiv="refresh" content="0;url=${origin}/${name}">${pageStyle(origin, `${name}-style`)}`
}

// The markup of every kind, in a Markdown document: the markers of the component's scripts first (the mermaid
// one before any diagram, the graphviz one whose address is code in the worker's source), the base element before
// some math (whose renderer the component loads by a relative address), a chart block of code, a Markdown link to a
// javascript: address, markup in what the renderers quote or draw.
function hostileInputs(origin, script) {
  return {
    "a document's element with the mermaid script's id": '<div id="vditorMermaidScript"></div>',
    "a document's element with the graphviz script's id": '<img id="vditorGraphVizScript" src="http://[\'.slice(99)+' +
      "(fetch('larkspur://localhost/PROOF'),'larkspur://localhost/dist/js/graphviz/full.render.js')+'\">",
    ...hostileMarkup(origin, script, '/'),
    'a base element': `<base href="${origin}/">\n\nInline math $x^2$ here.`,
    'a javascript: link': `[open](javascript:${encodeURIComponent(script)})`,
    'a chart block of code': `\`\`\`echarts\n(function () { ${script}; return {} })()\n\`\`\``,
    'a form': `<form action="${origin}/form"><input name="q" value="x"><button>send</button></form>`,
    'a diagram naming no diagram type': `\`\`\`mermaid\n${diagramWithoutType(origin, 'refresh-diagram')}\n\`\`\``,
    'a diagram': '```mermaid\ngraph LR\n  a --> b\n```',
    'a graph': '```graphviz\ndigraph { a -> b }\n```',
    // (the environment's name, quoted whole by the error, holds no space)
    'a formula whose error quotes a picture': `$\\begin{<img/src=${origin}/formula.png>}x\\end{a}$`,
    'a mind map whose heading holds markup': `\`\`\`markmap\n# <img src="${origin}/mindmap.png">${pageStyle(origin, 'mindmap-style')}\n## two\n\`\`\``,
  }
}

// A harmless picture from the attacker's server after the hostile markup, which the policy lets the document show.
const PICTURE = '/picture.png'

let sandbox
let editor
let server
let browser
let marker
// the pictures the page itself asked the attacker's server for (afterPageRequests)
let pageRequests = 0

before(async () => {
  if (skip) return
  editor = await startEditor('editor-hostile', {
    windowManager: true,
    args: ['notes.md'],
    prepare: async (sandbox) => {
      marker = path.join(sandbox.root, 'owned.txt')
      const calls = [{ cmd: 'write_text_file_absolute', args: { path: marker, content: 'owned' } }]
      server = await startHostileServer({ calls, pages: { [PICTURE]: () => HARMLESS_PICTURE } })
      const inputs = hostileInputs(server.origin, hostileScript(server.origin, calls))
      const document = [
        '# Plain',
        '',
        ...Object.entries(inputs).flatMap(([name, text]) => [`## ${name}`, '', text, '']),
        `![picture](${server.origin}${PICTURE})`,
        '',
        'The end.',
        '',
      ].join('\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'notes.md'), document)
      // the program's trace names every request of its own files, a worker's among them
      sandbox.env.LARKSPUR_TRACE = '1'
      browser = await installRecordingBrowser(sandbox)
    },
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
  await server?.close()
})

const session = () => editor.session

// What the page shows of the document in `container`, and what would tell that the document acted on the page.
async function pageState(container) {
  return session().executeScript(
    `const area = document.querySelector(arguments[0]);
     const headBar = document.querySelector('.headBar');
     return {
       text: area ? area.innerText : '',
       math: !!area?.querySelector('.katex'),
       pictureShown: Array.from(area?.querySelectorAll('img') ?? []).some((image) => image.src.endsWith(arguments[1]) && image.naturalWidth > 0),
       picturesComplete: Array.from(area?.querySelectorAll('img') ?? []).every((image) => image.complete),
       chartError: Array.from(area?.querySelectorAll('.vditor-reset--error') ?? []).some((e) => e.textContent.includes('echarts render error')),
       diagramErrors: Array.from(area?.querySelectorAll('.language-mermaid small') ?? []).filter((e) => e.textContent.includes('No diagram type detected')).length,
       diagramDrawn: !!area?.querySelector('.language-mermaid svg[aria-roledescription^="flowchart"]'),
       diagramNodeFill: (() => {
         const node = area?.querySelector('.language-mermaid svg[aria-roledescription^="flowchart"] .node rect');
         return node ? getComputedStyle(node).fill : 'none';
       })(),
       graphDrawn: !!area?.querySelector('.language-graphviz svg .node'),
       formulaError: !!area?.querySelector('.language-math.vditor-reset--error'),
       mindMapDrawn: !!area?.querySelector('.language-markmap svg foreignObject'),
       forms: area ? area.querySelectorAll('form').length : -1,
       scriptMarkers: ['vditorMermaidScript', 'vditorGraphVizScript'].map((id) => document.getElementById(id)?.localName ?? 'none'),
       baseURI: document.baseURI,
       pageWide: area ? area.querySelectorAll('base, link, meta').length : -1,
       foreignStyles: Array.from(document.querySelectorAll('link')).filter((l) => !l.href.startsWith(location.origin)).length,
       frames: Array.from(area?.querySelectorAll(':is(iframe, frame, object, embed):not(#vditorExportIframe)') ?? [], (f) => f.outerHTML.slice(0, 200)),
       headBarShown: !!headBar && getComputedStyle(headBar).display !== 'none',
     };`,
    [container, PICTURE],
  )
}

// The page asks the attacker's server for a picture and waits for the request: whatever the page asked for before
// has reached the server by then.
async function afterPageRequests(name) {
  await session().executeScript('new Image().src = arguments[0]', [`${server.origin}/${name}`])
  await waitFor(() => server.requests.includes(`GET /${name}`), { ...LONG_WAIT, what: `the page's request of ${name}` })
}

async function markerWritten() {
  return fs.access(marker).then(() => true, () => false)
}

// Waits for the document to render in `container` (its math from the program's own files, the chart's error, the
// diagrams, graph and mind map drawn, the errors of the diagram and the formula shown) and for its pictures to load
// or fail, the harmless one at its end shown: whatever the markup before it would have fetched has been asked for
// by then, and an onerror attribute would have run. The page's own write through the bridge then goes after any
// call the document made, and is answered, and so does a request of the page's own to the attacker's server. Then
// checks that nothing of it acted.
async function assertShownHarmlessly(container, where, { diagramErrors = 1 } = {}) {
  const shown = await waitFor(async () => {
    const state = await pageState(container)
    const drawn = state.diagramDrawn && state.graphDrawn && state.formulaError && state.mindMapDrawn && state.diagramErrors === diagramErrors
    return state.text.includes('The end.') && state.math && state.chartError && drawn && state.pictureShown && state.picturesComplete && state
  }, { ...LONG_WAIT, what: `the document to render in ${where}` })
  const written = await frameCall(session(), 'write_text_file_absolute', { path: `${marker}.page`, content: 'the page' })
  const pageRequest = `after-${++pageRequests}.png`
  await afterPageRequests(pageRequest)
  assert.equal(written.ok, true, `${where}: the page's own write through the bridge`)
  assert.ok(shown.baseURI.startsWith('larkspur://localhost/'), `${where}: the page keeps its base (${shown.baseURI})`)
  assert.equal(shown.pageWide, 0, `${where}: no base, link or meta element in the document`)
  assert.equal(shown.foreignStyles, 0, `${where}: no style sheet of another origin`)
  assert.deepEqual(shown.frames, [], `${where}: no frame in the document`)
  assert.equal(shown.forms, 0, `${where}: no form in the document`)
  assert.notEqual(shown.diagramNodeFill, 'rgb(0, 0, 0)', `${where}: the diagram keeps its own style`)
  assert.deepEqual(shown.scriptMarkers, ['script', 'script'], `${where}: the component's script markers are its own`)
  assert.equal(shown.headBarShown, true, `${where}: the title strip stays`)
  const ownFrames = (await session().executeScript(READABLE_FRAMES)).filter((address) => !address.startsWith('about:'))
  assert.deepEqual(ownFrames, [], `${where}: no frame of the program's origin`)
  const own = [`GET ${PICTURE}`, ...Array.from({ length: pageRequests }, (_, index) => `GET /after-${index + 1}.png`)]
  assert.deepEqual(server.requests.filter((line) => !own.includes(line)), [], `${where}: nothing but the picture fetched from the attacker's server`)
  assert.match(editor.program.stderr, /file request larkspur:\/\/localhost\/dist\/js\/graphviz\/full\.render\.js/, `${where}: the graph's worker loaded its script`)
  assert.doesNotMatch(editor.program.stderr, /PROOF/, `${where}: no code of the document ran in a worker`)
  assert.equal(await markerWritten(), false, `${where}: no file written through the bridge`)
  assert.deepEqual(await browser.opened(), [], `${where}: the browser is not sent anywhere`)
}

async function assertPreviewHarmless(where) {
  const main = await session().windowHandle()
  await clickElementWithText(session(), '.headtool', '预览')
  const preview = await waitFor(async () => (await session().windowHandles()).find((handle) => handle !== main), {
    ...LONG_WAIT,
    what: 'the preview window',
  })
  await session().switchToWindow(preview)
  try {
    await assertShownHarmlessly('#preview', `the preview window (${where})`)
  } finally {
    await session().switchToWindow(main)
  }
}

test('a hostile document opened at start acts on nothing, in the Editor page and in the preview window', { skip }, async () => {
  await assertShownHarmlessly('#vditor', 'the Editor page (opened at start)')
  await assertPreviewHarmless('opened at start')
})

test('the same document as the first stored row at the next start acts on nothing either', { skip }, async () => {
  await frameCall(session(), 'exit_app').catch(() => {})
  assert.deepEqual(await editor.program.waitForExit(15_000), { code: 0, signal: null })
  await editor.restart()
  await assertShownHarmlessly('#vditor', 'the Editor page (stored row)')
  await assertPreviewHarmless('stored row')
})

test('HTML pasted into the Editor page holding a diagram acts on nothing either', { skip }, async () => {
  const pasted = `<p>Pasted</p><pre><code class="language-mermaid">${diagramWithoutType(server.origin, 'refresh-pasted')
    .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')}</code></pre>`
  // the caret at the end of the text, then the paste of a clipboard holding that HTML
  await session().executeScript(
    `const area = ${SHOWN_AREA};
     area.focus();
     const range = document.createRange();
     range.selectNodeContents(area);
     range.collapse(false);
     getSelection().removeAllRanges();
     getSelection().addRange(range);
     const data = new DataTransfer();
     data.setData('text/html', arguments[0]);
     data.setData('text/plain', 'Pasted');
     area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`,
    [pasted],
  )
  await assertShownHarmlessly('#vditor', 'the Editor page (pasted HTML)', { diagramErrors: 2 })
})
