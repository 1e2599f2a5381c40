// Every way the real editor's window closes keeps what was typed: Alt+F4 through the window manager and an ending
// signal right after typing, and Alt+F4 right after Ctrl+S on a large document, which saves it whole and leaves no
// temporary file beside it.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import {
  EDITOR_TITLE,
  editorText,
  LONG_WAIT,
  skipWithoutEditor,
  startEditor,
  storedDraft,
  storedList,
  typeAtEnd,
  waitForEditorText,
} from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

let editor
let notes
let big

before(async () => {
  if (skip) return
  editor = await startEditor('ed-closing', {
    windowManager: true,
    start: false,
    prepare: async (sandbox) => {
      notes = path.join(sandbox.folders.launcher, 'notes.md')
      big = path.join(sandbox.folders.launcher, 'big.md')
      await fs.writeFile(notes, '# notes\n')
      await fs.writeFile(big, '# big\n\n' + ('a line of the large document, '.repeat(20) + '\n\n').repeat(300) + '\nlast line\n')
    },
  })
})

after(async () => {
  await editor?.stop()
})

// The words typed last reach the stored draft of the file's row although the window went at once: the close comes
// as soon as the page shows them, well before the component reports typing (after a pause of its own).
async function typeThenClose(file, words, close) {
  await editor.start({ args: [file] })
  await waitForEditorText(editor.session, (text) => text.includes('notes'), 'the document')
  await typeAtEnd(editor.session, words, editor.sandbox.env)
  await waitForEditorText(editor.session, (text) => text.includes(words.trim()), 'the words typed')
  await close()
  assert.deepEqual(await editor.program.waitForExit(30_000), { code: 0, signal: null }, editor.program.stderr)
  await editor.end()

  await editor.start({ args: [file] })
  const row = await waitFor(async () => (await storedList(editor.session)).find((entry) => entry.FilePath === file), {
    ...LONG_WAIT,
    what: 'the row of the file',
  })
  assert.equal(row.NeedSave, true, 'the row says unsaved')
  assert.match(await storedDraft(editor.session, row.FileID), new RegExp(words.trim()))
  await editor.end()
}

test('Alt+F4 right after typing keeps the last word', { skip }, async () => {
  await typeThenClose(notes, ' finalword', () => pressKeysInWindow(EDITOR_TITLE, 'alt+F4', editor.sandbox.env))
})

test('an ending signal right after typing keeps the last word', { skip }, async () => {
  await typeThenClose(notes, ' signalword', async () => editor.program.child.kill('SIGTERM'))
})

test('Alt+F4 right after Ctrl+S on a large document saves it whole and leaves no temporary file', { skip }, async () => {
  await editor.start({ args: [big] })
  await waitFor(async () => (await editorText(editor.session)).includes('last line'), { timeoutMs: 90_000, what: 'the large document' })
  await typeAtEnd(editor.session, ' savedword', editor.sandbox.env)
  await waitForEditorText(editor.session, (text) => text.includes('savedword'), 'the words typed')
  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+s', editor.sandbox.env)
  await pressKeysInWindow(EDITOR_TITLE, 'alt+F4', editor.sandbox.env)
  assert.deepEqual(await editor.program.waitForExit(60_000), { code: 0, signal: null }, editor.program.stderr)
  await editor.end()

  const saved = await fs.readFile(big, 'utf8')
  assert.match(saved, /savedword/)
  assert.ok(saved.startsWith('# big\n'), 'the saved file is whole')
  const left = (await fs.readdir(path.dirname(big))).filter((name) => name.startsWith('.big.md.'))
  assert.deepEqual(left, [], 'no temporary file beside the document')
})
