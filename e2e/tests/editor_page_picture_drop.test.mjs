// A 1 MB picture dropped onto the editor is embedded as a data address and the window keeps answering: a key typed
// right after the drop shows within moments, the next keys as in any document, and the saved file holds the
// picture's bytes exactly. The times are printed; only a generous bound is asserted (timing goals are in bench/).
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import crypto from 'node:crypto'
import fs from 'node:fs/promises'
import path from 'node:path'
import { startDragSource } from '../lib/drag_source.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import { EDITOR_TITLE, LONG_WAIT, SHOWN_AREA, skipWithoutEditor, startEditor, typeAtCaret, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

// far beyond the moment a key takes in a plain document, far below the minute a dropped picture used to take
const KEY_BOUND_MS = 10_000

const PICTURE = crypto.randomBytes(1_000_000)
const DOCUMENT = '# Pictures\n\nA paragraph before the picture\n\nThe end.\n'

let editor
let file
let picture

before(async () => {
  if (skip) return
  editor = await startEditor('editor-picture-drop', {
    windowManager: true,
    args: ['pictures.md'],
    prepare: async (sandbox) => {
      file = path.join(sandbox.folders.launcher, 'pictures.md')
      picture = path.join(sandbox.root, 'large.png')
      await fs.writeFile(file, DOCUMENT)
      await fs.writeFile(picture, PICTURE)
    },
  })
})

after(async () => {
  await editor?.stop()
})

const session = () => editor.session

// Types the text and answers the milliseconds until the editing area shows it.
async function timeTyping(text, shown) {
  const started = Date.now()
  await typeAtCaret(text, editor.sandbox.env)
  await waitForEditorText(session(), (editorText) => editorText.includes(shown), `"${shown}" typed`)
  return Date.now() - started
}

test('a dropped 1 MB picture leaves the window answering keys, and the file holds the picture as it was', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes('The end.'), 'the document')
  await session().executeScript(
    `const area = ${SHOWN_AREA};
     area.focus();
     const text = area.querySelector('p').firstChild;
     getSelection().collapse(text, text.length);`,
  )
  // the usual speed here, before the drop
  const plainKeysMs = await timeTyping('abcd', 'pictureabcd')
  const source = startDragSource([picture], editor.sandbox.env)
  try {
    await source.dragUntil(
      640,
      400,
      () => session().executeScript(`return ${SHOWN_AREA}.querySelector('p img') !== null`),
      'the dropped picture in the paragraph',
      { timeoutMs: 120_000 },
    )
  } finally {
    source.stop()
  }
  const firstKeyMs = await timeTyping('Q', 'Q')
  const nextKeysMs = await timeTyping('wxyz', 'Qwxyz')
  console.log(`four keys before the drop ${plainKeysMs} ms; after it the first key ${firstKeyMs} ms, the next four ${nextKeysMs} ms (typed 60 ms apart)`)
  assert.ok(firstKeyMs < KEY_BOUND_MS, `the first key after the drop showed after ${firstKeyMs} ms`)
  assert.ok(nextKeysMs < KEY_BOUND_MS, `the next keys showed after ${nextKeysMs} ms`)

  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+s', editor.sandbox.env)
  const saved = await waitFor(
    async () => {
      const text = await fs.readFile(file, 'utf8')
      return text.includes('Qwxyz') && text
    },
    { ...LONG_WAIT, what: 'the save' },
  )
  // a dropped picture goes in as a block of its own, the keys typed after it in the paragraph that follows
  assert.ok(saved.includes(`pictureabcd\n\n![alt](data:application/octet-stream;base64,${PICTURE.toString('base64')})\n\nQwxyz`), 'the picture is embedded whole, between the text before it and the typed text')
  assert.ok(!saved.includes('blob:'), 'no stand-in address reaches the file')
})
