// The editor's export item, in the real editor with the real save dialog: each choice asks where to save, starting
// in the Downloads folder with the open file's name, writes only where the dialog says, and ends with a notice that
// names the file; a cancelled dialog writes nothing. The HTML choice saves a page that needs nothing of the program.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { eventsInPage, listenInPage } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, skipWithoutEditor, startEditor, waitForEditorText } from '../lib/editor_page.mjs'
import { answerSaveDialog, folderContents, SAVE_DIALOG_TITLE, typedPath } from '../lib/downloads.mjs'
import { focusWindowTitled } from '../lib/x11.mjs'

const skip = skipWithoutEditor
const run = promisify(execFile)
const ENDED = 'frame://download-ended'

const DOCUMENT = [
  '# Notes',
  '',
  'A paragraph with **bold** text.',
  '',
  'Inline $x^2$ math.',
  '',
  '| a | b |',
  '| --- | --- |',
  '| 1 | 2 |',
  '',
  '```js',
  'const x = 1',
  '```',
  '',
].join('\n')

let editor
let home
let homeBefore

before(async () => {
  if (skip) return
  editor = await startEditor('editor-export', {
    windowManager: true,
    args: ['notes.md'],
    prepare: async (sandbox) => {
      home = sandbox.folders.home
      await fs.mkdir(path.join(home, 'Downloads'))
      await fs.mkdir(path.join(home, 'elsewhere'))
      await fs.writeFile(path.join(home, 'Downloads', 'keep.txt'), 'the user\'s own\n')
      await fs.writeFile(path.join(home, 'Downloads', 'notes.md'), 'the user\'s older notes\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'notes.md'), DOCUMENT)
    },
  })
  await waitForEditorText(editor.session, (text) => text.includes('A paragraph with bold text.'), 'the document to show')
  await listenInPage(editor.session, ENDED)
})

let fullDisk = null

after(async () => {
  if (fullDisk) await run('umount', ['-l', fullDisk]).catch(() => {})
  await editor?.stop()
})

const session = () => editor.session

// A choice of the export item, as the panel's button takes a click.
async function choose(type) {
  const found = await session().executeScript(
    `const button = document.querySelector('#vditor .vditor-toolbar button[data-type="' + arguments[0] + '"]');
     if (button) button.click();
     return !!button;`,
    [type],
  )
  assert.equal(found, true, `the export item offers ${type}`)
}

async function endedCount() {
  return (await eventsInPage(session(), ENDED)).length
}

// Makes the export, answers its dialog with the steps, and resolves with the program's word on it.
async function exportThrough(type, steps) {
  const earlier = await endedCount()
  await choose(type)
  await answerSaveDialog(editor.sandbox.env, steps, async () => (await endedCount()) > earlier, `the ${type} export to end`)
  return (await eventsInPage(session(), ENDED))[earlier].payload
}

async function noticesShown() {
  return session().executeScript("return Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)")
}

test('the Markdown choice writes only where the save dialog says, and a cancelled dialog writes nothing', { skip }, async () => {
  homeBefore = await folderContents(home)
  assert.deepEqual(await exportThrough('markdown', [{ key: 'Escape' }]), { state: 'cancelled' })
  assert.deepEqual(await folderContents(home), homeBefore, 'the cancelled export wrote nothing')

  const chosen = path.join(home, 'elsewhere', 'chosen.md')
  assert.deepEqual(await exportThrough('markdown', typedPath(chosen)), { state: 'saved', path: chosen })
  const saved = await fs.readFile(chosen, 'utf8')
  for (const line of ['# Notes', 'A paragraph with **bold** text.', '| a | b |', 'const x = 1'])
    assert.ok(saved.includes(line), `the saved Markdown holds ${line}: ${saved}`)
  assert.deepEqual(await folderContents(home), { ...homeBefore, 'elsewhere/chosen.md': saved }, 'nothing else written')
  await waitFor(async () => (await noticesShown()).some((text) => text.includes(chosen)), { ...LONG_WAIT, what: 'a notice naming the file' })
})

test('the HTML choice saves, under the offered name in the Downloads folder, a page that needs nothing of the program', { skip }, async () => {
  const offered = path.join(home, 'Downloads', 'notes.html')
  // the maths renderer comes with the first maths the page shows
  await waitFor(() => session().executeScript("return !!document.querySelector('#vditor .katex')"), { ...LONG_WAIT, what: 'the maths to render' })
  assert.deepEqual(await exportThrough('html', [{ key: 'Return' }]), { state: 'saved', path: offered })
  const page = await fs.readFile(offered, 'utf8')
  assert.doesNotMatch(page, /<script|<link|\/dist\//, 'no script and no style sheet of the program')
  const shown = await session().executeScript(
    `const page = new DOMParser().parseFromString(arguments[0], 'text/html');
     const content = page.querySelector('body > .vditor-reset');
     return {
       heading: content?.querySelector('h1')?.textContent,
       cells: Array.from(content?.querySelectorAll('td') ?? [], (cell) => cell.textContent),
       code: content?.querySelector('pre code')?.textContent,
       highlighted: !!content?.querySelector('pre code .hljs-keyword'),
       maths: !!content?.querySelector('.language-math math msup'),
       styled: Array.from(page.querySelectorAll('style'), (style) => style.textContent).join('').includes('.vditor-reset table'),
     };`,
    [page],
  )
  assert.deepEqual(shown, { heading: 'Notes', cells: ['1', '2'], code: 'const x = 1\n', highlighted: true, maths: true, styled: true })
  await waitFor(async () => (await noticesShown()).some((text) => text.includes(offered)), { ...LONG_WAIT, what: 'a notice naming the file' })
  assert.equal(await session().executeScript("return !!document.querySelector('#vditor button[data-type=\"pdf\"]')"), false, 'PDF is not offered')
})

test('saving over a file of the same name asks first, and then replaces it whole', { skip }, async () => {
  const env = editor.sandbox.env
  const xdotool = async (...args) => (await run('xdotool', args, { env, timeout: 5000 })).stdout.trim()
  const existing = path.join(home, 'Downloads', 'notes.md')
  const earlier = await endedCount()
  await choose('markdown')
  await focusWindowTitled(SAVE_DIALOG_TITLE, env)
  // the offered name in the Downloads folder is the user's file: the dialog asks in a window of its own
  await waitFor(async () => {
    if ((await xdotool('getactivewindow', 'getwindowname').catch(() => SAVE_DIALOG_TITLE)) !== SAVE_DIALOG_TITLE) return true
    await xdotool('key', 'Return')
    return false
  }, { ...LONG_WAIT, intervalMs: 1000, what: 'the dialog to ask before replacing the file' })
  assert.equal(await fs.readFile(existing, 'utf8'), 'the user\'s older notes\n', 'kept while the dialog asks')
  assert.equal(await endedCount(), earlier, 'the export waits for the answer')
  await xdotool('key', 'Return') // 替换
  await waitFor(async () => (await endedCount()) > earlier, { ...LONG_WAIT, what: 'the export to end' })
  assert.deepEqual((await eventsInPage(session(), ENDED))[earlier].payload, { state: 'saved', path: existing })
  const saved = await fs.readFile(existing, 'utf8')
  assert.ok(saved.startsWith('# Notes\n') && saved.includes('const x = 1'), saved)
  assert.deepEqual(Object.keys(await folderContents(path.join(home, 'Downloads'))), ['keep.txt', 'notes.html', 'notes.md'], 'nothing else left there')
})

test('an export the disk cannot take ends with a notice that says why, and leaves nothing there', { skip }, async (t) => {
  // a real, tiny, full filesystem: mounting it needs root
  const folder = path.join(home, 'full')
  await fs.mkdir(folder)
  try {
    await run('mount', ['-t', 'tmpfs', '-o', 'size=64k,mode=0755', 'tmpfs', folder])
  } catch {
    return t.skip('mounting a small filesystem needs root')
  }
  fullDisk = folder
  const filler = await fs.open(path.join(folder, 'filler'), 'w')
  try {
    for (;;) await filler.write(Buffer.alloc(4096, 1))
  } catch (error) {
    assert.equal(error.code, 'ENOSPC')
  } finally {
    await filler.close()
  }

  const chosen = path.join(folder, 'notes.md')
  const ended = await exportThrough('markdown', typedPath(chosen))
  assert.equal(ended.state, 'failed')
  assert.match(ended.error, /No space left on device \(os error 28\)|failed to write whole buffer/)
  assert.deepEqual(await fs.readdir(folder), ['filler'], 'no file and no temporary file left on the full disk')
  await waitFor(async () => (await noticesShown()).some((text) => text.includes('导出失败') && text.includes(ended.error)), {
    ...LONG_WAIT,
    what: 'a notice saying why the export failed',
  })
})
