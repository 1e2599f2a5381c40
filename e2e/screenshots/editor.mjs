// Screenshots of the editor for review: the Editor page with a few rows (one with unsaved changes), the drop panel
// and a preview window. Run by hand under a virtual display; see README.md beside this file.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import fs from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { startPlain } from '../lib/program.mjs'
import { saveScreenshot } from '../lib/screenshot.mjs'
import { clickElementWithText, waitForElement } from '../lib/elements.mjs'
import { sleep, waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, startEditor, storedList, typeAtEnd, waitForEditorText } from '../lib/editor_page.mjs'
import { startDragSource } from '../lib/drag_source.mjs'

const run = promisify(execFile)
const here = path.dirname(fileURLToPath(import.meta.url))
const repository = path.resolve(here, '..', '..')
const { values: options } = parseArgs({
  options: {
    binary: {
      type: 'string',
      default: process.env.LARKSPUR_EDITOR_BINARY || path.join(repository, 'build/tools/editor/native/larkspur_editor'),
    },
    'drag-source': {
      type: 'string',
      default: process.env.LARKSPUR_DRAG_SOURCE || path.join(repository, 'build/e2e/e2e_drag_source'),
    },
    out: { type: 'string', default: path.join(here, 'out') },
  },
})

const SAMPLE = `# 编辑器

A paragraph with **bold**, *italic* and \`code\`.

## A list

- one
- two
- three

## A table

| name | value |
| --- | --- |
| alpha | 1 |
| beta | 2 |

## Some code

\`\`\`js
console.log('hello')
\`\`\`

### A quote

> Quoted text.
`

async function wigglePointer(env) {
  for (const [x, y] of [[600, 380], [620, 400], [640, 420]]) {
    await run('xdotool', ['mousemove', String(x), String(y)], { env, timeout: 5000 })
    await sleep(300) // without compositing the web view paints the page's animation frames as input comes in
  }
}

const save = (session, name) => saveScreenshot(session, options.out, name)

async function main() {
  await fs.mkdir(options.out, { recursive: true })
  let editor
  let outside
  try {
    editor = await startEditor('editor-screenshots', {
      binary: options.binary,
      windowManager: true,
      args: ['a-rather-long-file-name-for-the-list.md'],
      prepare: async (sandbox) => {
        // Drawn with compositing as on a desktop (backdrop blur shows).
        delete sandbox.env.WEBKIT_DISABLE_COMPOSITING_MODE
        outside = path.join(sandbox.root, 'outside')
        await fs.mkdir(outside, { recursive: true })
        await fs.writeFile(path.join(sandbox.folders.launcher, 'sample.md'), SAMPLE)
        await fs.writeFile(path.join(sandbox.folders.launcher, 'a-rather-long-file-name-for-the-list.md'), '# long\n')
        await fs.writeFile(path.join(outside, 'dropped.md'), '# dropped\n')
        await fs.writeFile(path.join(outside, 'picture.txt'), 'not Markdown\n')
      },
    })
    const { session, sandbox } = editor
    const mainHandle = await session.windowHandle()
    await waitForEditorText(session, (text) => text.includes('long'), 'the first file')
    const second = startPlain(sandbox, ['sample.md'])
    await second.waitForExit(15_000)
    await waitForEditorText(session, (text) => text.includes('A table'), 'the sample file')
    await typeAtEnd(session, 'An unsaved line.', sandbox.env)
    await waitFor(async () => (await storedList(session)).some((row) => row.NeedSave === true), {
      ...LONG_WAIT,
      what: 'the edit to be reported',
    })
    await save(session, 'editor-page')

    const source = startDragSource([path.join(outside, 'dropped.md'), path.join(outside, 'picture.txt')], sandbox.env, {
      binary: options['drag-source'],
    })
    try {
      await source.dragUntil(640, 400, () => session.executeScript("return document.querySelector('.dropPanel') !== null"), 'the drop panel')
    } finally {
      source.stop()
    }
    // the page draws the panel's fade-in on the next frames, which the pointer moving over the window brings
    await wigglePointer(sandbox.env)
    await save(session, 'drop-panel')
    await clickElementWithText(session, '.dropPanel .n-button', '取消导入')

    await clickElementWithText(session, '.headtool', '预览')
    const previewHandle = await waitFor(async () => (await session.windowHandles()).find((handle) => handle !== mainHandle), {
      ...LONG_WAIT,
      what: 'the preview window',
    })
    await session.switchToWindow(previewHandle)
    await waitForElement(session, '#outline span', LONG_WAIT)
    await save(session, 'preview-window')
  } finally {
    await editor?.stop()
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error)
    process.exit(1)
  },
)
