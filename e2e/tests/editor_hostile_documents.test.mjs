// A document written by an attacker, in the real editor: opened at start and again from its stored row, in the
// Editor page and in the preview window. Nothing of it runs, loads or re-bases the page: the attacker's server
// (loopback, recording every request) hears of nothing but a harmless picture that follows the markup, no file is
// written through the bridge, the user's browser is not sent anywhere, and the page keeps its title strip. The
// renderers still come from the program's own files: the math renders, and a chart block of code shows the
// component's error.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { frameCall } from '../lib/bridge.mjs'
import { clickElementWithText } from '../lib/elements.mjs'
import { HARMLESS_PICTURE, hostileMarkup, hostileScript, READABLE_FRAMES, startHostileServer } from '../lib/hostile_server.mjs'
import { installRecordingBrowser } from '../lib/recording_browser.mjs'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, skipWithoutEditor, startEditor } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

// The markup of every kind, in a Markdown document: the base element before some math (whose renderer the
// component loads by a relative address), a chart block of code, a Markdown link to a javascript: address.
function hostileInputs(origin, script) {
  return {
    ...hostileMarkup(origin, script, '/'),
    'a base element': `<base href="${origin}/">\n\nInline math $x^2$ here.`,
    'a javascript: link': `[open](javascript:${encodeURIComponent(script)})`,
    'a chart block of code': `\`\`\`echarts\n(function () { ${script}; return {} })()\n\`\`\``,
  }
}

// A harmless picture from the attacker's server after the hostile markup, which the policy lets the document show.
const PICTURE = '/picture.png'

let sandbox
let editor
let server
let browser
let marker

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
       baseURI: document.baseURI,
       pageWide: area ? area.querySelectorAll('base, link, meta').length : -1,
       foreignStyles: Array.from(document.querySelectorAll('link')).filter((l) => !l.href.startsWith(location.origin)).length,
       frames: Array.from(area?.querySelectorAll(':is(iframe, frame, object, embed):not(#vditorExportIframe)') ?? [], (f) => f.outerHTML.slice(0, 200)),
       headBarShown: !!headBar && getComputedStyle(headBar).display !== 'none',
     };`,
    [container, PICTURE],
  )
}

async function markerWritten() {
  return fs.access(marker).then(() => true, () => false)
}

// Waits for the document to render in `container` (its math from the program's own files, the chart's error) and
// for its pictures to load or fail, the harmless one at its end shown: whatever the markup before it would have
// fetched has been asked for by then, and an onerror attribute would have run. The page's own write through the
// bridge then goes after any call the document made, and is answered. Then checks that nothing of it acted.
async function assertShownHarmlessly(container, where) {
  const shown = await waitFor(async () => {
    const state = await pageState(container)
    return state.text.includes('The end.') && state.math && state.chartError && state.pictureShown && state.picturesComplete && state
  }, { ...LONG_WAIT, what: `the document to render in ${where}` })
  const written = await frameCall(session(), 'write_text_file_absolute', { path: `${marker}.page`, content: 'the page' })
  assert.equal(written.ok, true, `${where}: the page's own write through the bridge`)
  assert.ok(shown.baseURI.startsWith('larkspur://localhost/'), `${where}: the page keeps its base (${shown.baseURI})`)
  assert.equal(shown.pageWide, 0, `${where}: no base, link or meta element in the document`)
  assert.equal(shown.foreignStyles, 0, `${where}: no style sheet of another origin`)
  assert.deepEqual(shown.frames, [], `${where}: no frame in the document`)
  assert.equal(shown.headBarShown, true, `${where}: the title strip stays`)
  const ownFrames = (await session().executeScript(READABLE_FRAMES)).filter((address) => !address.startsWith('about:'))
  assert.deepEqual(ownFrames, [], `${where}: no frame of the program's origin`)
  assert.deepEqual(server.requests.filter((line) => line !== `GET ${PICTURE}`), [], `${where}: nothing but the picture fetched from the attacker's server`)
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
