// Documents with many code blocks on the Editor page: the blocks out of view are highlighted after the document
// shows, and a user who types at once neither meets unhighlighted blocks nor loses the undo of the first edit,
// nor the edit itself when another row opens right after it.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { startPlain } from '../lib/program.mjs'
import { clickElementWithText } from '../lib/elements.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import { EDITOR_TITLE, LONG_WAIT, SHOWN_AREA, editorText, skipWithoutEditor, startEditor, storedDraft, storedList, typeAtEnd, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor
const BLOCKS = 300

let sandbox
let editor

before(async () => {
  if (skip) return
  editor = await startEditor('editor-page-code-blocks', {
    windowManager: true,
    args: ['code.md'],
    prepare: async (sandbox) => {
      // one to three lines of code a block, one line number each
      const code = (index) => Array.from({ length: (index % 3) + 1 }, (_, line) => `const value${index}_${line} = ${index}`).join('\n')
      const blocks = Array.from({ length: BLOCKS }, (_, index) => `## Part ${index}\n\n\`\`\`js\n${code(index)}\n\`\`\`\n`)
      await fs.writeFile(path.join(sandbox.folders.launcher, 'code.md'), `${blocks.join('\n')}\nlast line\n`)
    },
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
})

// How many code blocks the editing area has, and how many of them show highlighted code with a line number for each
// of its lines and a copy button (`copyText`: holding the block's code; an undo of the component puts its markup back
// without it).
function codeBlocks(session, { copyText = true } = {}) {
  return session.executeScript(`
    const area = ${SHOWN_AREA};
    const previews = Array.from(area.querySelectorAll('.vditor-wysiwyg__preview'));
    return {
      count: previews.length,
      rendered: previews.filter((p) => p.getAttribute('data-render') === '1'
        && p.querySelector('code.hljs .vditor-linenumber__rows')?.children.length === p.querySelector('code').textContent.split('const').length - 1
        && (!arguments[0] || p.querySelector('.vditor-copy textarea')?.value.startsWith('const value'))).length,
    };`, [copyText])
}

test('every code block is highlighted once the document shows; an edit made at once is undone whole', { skip }, async () => {
  const session = editor.session
  await waitForEditorText(session, (text) => text.includes('last line'), 'the document')
  // typed as soon as the document shows: the blocks not yet highlighted are done before the key changes the text
  await typeAtEnd(session, 'x', sandbox.env)
  await waitFor(async () => (await codeBlocks(session)).rendered === BLOCKS, { ...LONG_WAIT, what: 'every block to be highlighted' })
  assert.match(await editorText(session), /last linex/)
  // The component records an edit in its undo history 800 ms after it and counts the characters then: the text
  // without the code blocks' highlighted copies. The count changing tells the record is made.
  const counted = () => session.executeScript(`
    const area = ${SHOWN_AREA};
    const copy = area.cloneNode(true);
    copy.querySelectorAll('.vditor-wysiwyg__preview').forEach((preview) => preview.remove());
    return { shown: document.querySelector('#vditor .vditor-counter')?.textContent, expected: String(copy.textContent.length) };`)
  const count = await waitFor(async () => {
    const now = await counted()
    return now.shown === now.expected && now
  }, { ...LONG_WAIT, what: 'the component to count the edited text' }).catch(counted)
  assert.equal(count.shown, count.expected)

  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+z', sandbox.env)
  await waitFor(async () => /last line$/.test((await editorText(session)).trimEnd()), { ...LONG_WAIT, what: 'the edit to be undone' })
  assert.deepEqual(await codeBlocks(session, { copyText: false }), { count: BLOCKS, rendered: BLOCKS })
})

test('a key typed as soon as the document shows, then another row at once: the edit is kept as the draft', { skip }, async () => {
  const session = editor.session
  const other = path.join(sandbox.folders.launcher, 'other.md')
  await fs.writeFile(other, 'the other file\n')
  await startPlain(sandbox, [other]).waitForExit(30_000)
  await waitForEditorText(session, (text) => text.includes('the other file'), 'the other file')
  await clickElementWithText(session, '.fileName', 'code.md')
  await waitForEditorText(session, (text) => text.includes('last line'), 'the document')
  // before its code blocks are all highlighted, and well before the component reports the edit (800 ms after it)
  await typeAtEnd(session, 'y', sandbox.env)
  await clickElementWithText(session, '.fileName', 'other.md')
  await waitForEditorText(session, (text) => text.includes('the other file'), 'the other row')
  const code = (await storedList(session)).find((row) => row.FileName === 'code.md')
  assert.equal(code.NeedSave, true)
  assert.ok((await storedDraft(session, code.FileID))?.includes('last liney'), 'the draft holds the key typed at once')
})
