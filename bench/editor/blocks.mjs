// What each kind of block costs the engine when the Editor page shows a document: style and layout of N copies of
// one kind of the component's markup, with style rules of one's own to try. Run by hand (not a test):
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
//     node bench/editor/blocks.mjs build/tools/editor/native/larkspur_editor [counts] [kinds] [variants.json] [repeats]
// counts: "1000,4000" (default); kinds: any of heading, paragraph, list, table, code, code-rendered, mixed (default
// all but mixed): code is a code block as a fill leaves it (its preview not rendered yet), code-rendered one with its
// highlighting, line numbers and copy button, mixed the bench documents' block of all five. variants.json: an
// object of a name for each variant and the style rules it adds to the page ({"base": ""} when not given).
// The copies go into a second editing area beside the component's own (which is out of the layout meanwhile); one
// script forces their style and then their layout. Times are the web process main thread's time on a processor
// (from /proc), so a loaded machine moves them less than the clock would; the split between style and layout is the
// clock's. Prints the lowest of the repeats and each repeat's time, in milliseconds.
import fs from 'node:fs'
import path from 'node:path'
import { makeSandbox, startDriven, stopDriven } from '../../e2e/lib/program.mjs'
import { startWindowManager } from '../../e2e/lib/x11.mjs'
import { waitFor } from '../../e2e/lib/wait.mjs'
import { SHOWN_AREA } from '../../e2e/lib/editor_page.mjs'
import { listFile, markdown } from './page_documents.mjs'
import { pageProcess, threadCpuMs as cpuMs } from '../../e2e/lib/web_process.mjs'

const binary = path.resolve(process.argv[2] ?? 'build/tools/editor/native/larkspur_editor')
const counts = (process.argv[3] ?? '1000,4000').split(',').map(Number)
const kinds = (process.argv[4] ?? 'heading,paragraph,list,table,code,code-rendered').split(',')
const variants = process.argv[5] ? JSON.parse(fs.readFileSync(process.argv[5], 'utf8')) : { base: '' }
const repeats = Number(process.argv[6] ?? 3)
const LIMIT_MS = 120_000

// In the page: the markup of each kind, from the page's converter set up for the editing mode as the component
// does, and the steps of one measurement.
const SETUP = `
const source = arguments[0];
const area = ${SHOWN_AREA};
const converter = Lute.New();
for (const [name, ...args] of [['SetVditorWYSIWYG', true], ['SetVditorIR', false], ['SetVditorSV', false],
  ['SetHeadingAnchor', false], ['SetVditorCodeBlockPreview', true], ['SetSanitize', true]]) converter[name](...args);
const converted = document.createElement('div');
converted.innerHTML = converter.Md2VditorDOM(source);
converted.querySelectorAll('.vditor-wysiwyg__pre').forEach((pre) => pre.setAttribute('style', 'display:none'));
const first = (selector) => converted.querySelector(selector).outerHTML;
const markup = {
  heading: first('h2'),
  paragraph: first('p'),
  list: first('ul'),
  table: first('table'),
  code: first('.vditor-wysiwyg__block'),
  'code-rendered': area.querySelector('.vditor-wysiwyg__block').outerHTML,
};
markup.mixed = markup.heading + markup.paragraph + markup.list + markup.table + markup.code;
area.style.display = 'none';
let added = null;
let copies = null;
window.__blocks = {
  rules(text) {
    added?.remove();
    added = document.createElement('style');
    added.textContent = text;
    document.head.appendChild(added);
    document.body.offsetHeight;
  },
  show(kind, count) {
    copies = document.createElement('pre');
    copies.className = 'vditor-reset';
    copies.setAttribute('contenteditable', 'true');
    copies.style.padding = area.style.padding;
    copies.innerHTML = markup[kind].repeat(count);
    area.parentElement.appendChild(copies);
    const started = performance.now();
    getComputedStyle(copies.lastElementChild).color;
    const styled = performance.now();
    copies.offsetHeight;
    return [styled - started, performance.now() - styled];
  },
  remove() {
    copies.remove();
    document.body.offsetHeight;
  },
};`

const sandbox = await makeSandbox('bench-editor-blocks', { binary })
const downloads = path.join(sandbox.folders.home, 'Downloads')
fs.mkdirSync(downloads, { recursive: true })
const sample = { name: 'sample.md', marker: 'END-OF-SAMPLE', content: markdown('mixed', 2000, 'END-OF-SAMPLE') }
fs.writeFileSync(path.join(downloads, sample.name), sample.content)
const stopWindowManager = await startWindowManager(sandbox.env)
const driven = await startDriven(sandbox)
try {
  const { session } = driven
  await session.setScriptTimeout(LIMIT_MS)
  await listFile(sandbox, session, { ...sample, path: path.join(downloads, sample.name) }, LIMIT_MS)
  const page = pageProcess(driven.program.child.pid)
  // the sample's code blocks rendered, for a rendered one to copy
  await waitFor(() => session.executeScript(`return !document.querySelector('#vditor .vditor-wysiwyg__preview[data-render="2"]')`), {
    timeoutMs: 30_000,
    what: 'the sample code blocks to be rendered',
  })
  await session.executeScript(SETUP, [markdown('mixed', 300, 'END')])
  const times = {}
  for (let round = 0; round < repeats; round++) {
    for (const kind of kinds) {
      for (const count of counts) {
        for (const [name, rules] of Object.entries(variants)) {
          await session.executeScript('window.__blocks.rules(arguments[0])', [rules])
          const before = cpuMs(page)
          const [style, layout] = await session.executeScript('return window.__blocks.show(arguments[0], arguments[1])', [kind, count])
          const spent = cpuMs(page) - before
          await session.executeScript('window.__blocks.remove()')
          const share = style + layout > 0 ? style / (style + layout) : 0.5
          ;(times[`${kind} x${count} ${name}`] ??= []).push([spent * share, spent * (1 - share)])
        }
      }
    }
  }
  for (const [what, runs] of Object.entries(times)) {
    const lowest = (i) => Math.min(...runs.map((run) => run[i])).toFixed(0)
    const each = (i) => runs.map((run) => run[i].toFixed(0)).join('/')
    console.log(`${what}: style ${lowest(0)} (${each(0)}) layout ${lowest(1)} (${each(1)}) ms`)
  }
  console.log(`load: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`)
} finally {
  await stopDriven(driven).catch(() => {})
  await stopWindowManager()
  await sandbox.remove()
}
