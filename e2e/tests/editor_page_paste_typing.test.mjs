// Pasting and typing into the Editor page's component in the real editor, as a user does with real keys: formatted
// text and a picture from another program's clipboard, bold typed with its asterisks and text after it, and the
// unsaved-changes dot after switching the editing mode and back.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile, spawn } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { startPlain } from '../lib/program.mjs'
import { clickElementWithText } from '../lib/elements.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import { EDITOR_TITLE, LONG_WAIT, rowsShown, skipWithoutEditor, startEditor, storedList, typeAtCaret, typeAtEnd, waitForEditorText } from '../lib/editor_page.mjs'

const run = promisify(execFile)
const skip = skipWithoutEditor

// A 1 x 1 PNG.
const PICTURE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

let sandbox
let editor
let files

before(async () => {
  if (skip) return
  editor = await startEditor('editor-paste', {
    windowManager: true,
    args: ['other.md'],
    prepare: async (sandbox) => {
      files = { paste: path.join(sandbox.folders.launcher, 'paste.md'), other: path.join(sandbox.folders.launcher, 'other.md') }
      await fs.writeFile(files.paste, '# Paste\n\nfirst\n')
      await fs.writeFile(files.other, '# Other\n\nother text\n')
    },
  })
  sandbox = editor.sandbox
  await startPlain(sandbox, [files.paste]).waitForExit(30_000)
  await waitForEditorText(editor.session, (text) => text.includes('first'), 'the file to paste into')
})

after(async () => {
  await editor?.stop()
})

const keys = (combination) => pressKeysInWindow(EDITOR_TITLE, combination, sandbox.env)

// Puts data of one type on the clipboard as another program does: xclip stays its owner until it is replaced.
async function putOnClipboard(type, data) {
  const owner = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i'], { env: sandbox.env, stdio: ['pipe', 'ignore', 'ignore'] })
  owner.stdin.end(data)
  await waitFor(async () => {
    const { stdout } = await run('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o'], { env: sandbox.env, timeout: 5000 })
    return stdout.split('\n').includes(type)
  }, { what: `${type} on the clipboard` })
}

// A new paragraph at the end of the text, with the caret in it.
async function newParagraphAtEnd() {
  await typeAtEnd(editor.session, '', sandbox.env)
  await keys('End')
  await keys('Return')
}

// Ctrl+S, and the file's text once it holds what `check` waits for.
async function savedText(file, check, what) {
  await keys('ctrl+s')
  return waitFor(async () => {
    const text = await fs.readFile(file, 'utf8')
    return check(text) && text
  }, { ...LONG_WAIT, what })
}

test('formatted text pastes as its Markdown, without stray asterisks', { skip }, async () => {
  await putOnClipboard('text/html', '<p>Hello <b>world</b> again and <i>italic</i> end</p>')
  await newParagraphAtEnd()
  await keys('ctrl+v')
  await waitForEditorText(editor.session, (text) => text.includes('italic end'), 'the pasted text')
  const text = await savedText(files.paste, (saved) => saved.includes('end'), 'the pasted text saved')
  assert.match(text, /^Hello \*\*world\*\* again and \*italic\* end$/m)
})

test('a picture on the clipboard pastes as an embedded PNG picture', { skip }, async () => {
  await putOnClipboard('image/png', PICTURE)
  await newParagraphAtEnd()
  await keys('ctrl+v')
  await waitFor(
    () => editor.session.executeScript("return document.querySelector('#vditor img[src^=\"data:image/png;base64,\"]') !== null"),
    { ...LONG_WAIT, what: 'the pasted picture' },
  )
  const text = await savedText(files.paste, (saved) => saved.includes('data:image/png'), 'the picture saved')
  const address = text.match(/!\[[^\]]*\]\((data:image\/png;base64,[A-Za-z0-9+/=]+)\)/)
  assert.ok(address, text)
  // the clipboard's picture, whatever its encoding: a PNG of 1 x 1 pixel
  const bytes = Buffer.from(address[1].split(',')[1], 'base64')
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG')
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [1, 1])
})

test('bold typed with its asterisks ends where its asterisks end', { skip }, async () => {
  await newParagraphAtEnd()
  await typeAtCaret('plain **bold** after', sandbox.env)
  await waitForEditorText(editor.session, (text) => text.includes('bold after'), 'the typed text')
  const text = await savedText(files.paste, (saved) => saved.includes('after'), 'the typed text saved')
  assert.match(text, /^plain \*\*bold\*\* after$/m)
  const bold = await editor.session.executeScript("return Array.from(document.querySelectorAll('#vditor strong'), (e) => e.textContent)")
  assert.ok(bold.includes('bold'), JSON.stringify(bold))
})

// Picks an editing mode from the toolbar's mode menu ("sv": split view), as a click on its entries does.
async function switchMode(mode) {
  await editor.session.executeScript(
    `document.querySelector('.vditor-toolbar button[data-type="edit-mode"]').click();
     document.querySelector('.vditor-toolbar button[data-mode="' + arguments[0] + '"]').click();`,
    [mode],
  )
  await waitFor(() => editor.session.executeScript(`return document.querySelector('#vditor .vditor-${mode}').style.display !== 'none'`), {
    what: `the ${mode} mode`,
  })
}

test('saving in split view and switching back leaves no unsaved dot behind', { skip }, async () => {
  await switchMode('sv')
  await typeAtEnd(editor.session, '', sandbox.env)
  await keys('Return')
  await typeAtCaret('split view line', sandbox.env)
  await savedText(files.paste, (saved) => saved.includes('split view line'), 'the split view edit saved')
  await waitFor(async () => !(await rowsShown(editor.session)).find((row) => row.name === 'paste.md').dot, { what: 'the dot to go' })
  await switchMode('wysiwyg')
  await waitForEditorText(editor.session, (text) => text.includes('split view line'), 'the text in WYSIWYG')
  await clickElementWithText(editor.session, '.fileName', 'other.md')
  await waitForEditorText(editor.session, (text) => text.includes('other text'), 'the other row')
  const row = (await rowsShown(editor.session)).find((candidate) => candidate.name === 'paste.md')
  assert.equal(row.dot, false, 'no unsaved dot')
  const stored = (await storedList(editor.session)).find((entry) => entry.FileName === 'paste.md')
  assert.notEqual(stored.NeedSave, true)
})
