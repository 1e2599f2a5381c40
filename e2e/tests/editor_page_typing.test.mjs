// Typing real keys into the Editor page's component: plain characters are put in by the page, the rest by the
// engine, and the text comes out as the engine alone makes it (in the middle and at the end of a paragraph, at a
// link's edge, in a table cell).
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { SHOWN_AREA, editorText, skipWithoutEditor, startEditor, typeAtCaret, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

let sandbox
let editor

before(async () => {
  if (skip) return
  editor = await startEditor('editor-page-typing', {
    windowManager: true,
    args: ['typing.md'],
    prepare: async (sandbox) => {
      const text = [
        '# Typing',
        '',
        'plain words here',
        '',
        'see [the link](https://example.invalid/) now',
        '',
        '| a | b |',
        '| --- | --- |',
        '| cell | two |',
        '',
        'last',
        '',
      ].join('\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'typing.md'), text)
    },
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
})

// Puts the caret right after the first `after` in the shown text of the editing area's element matching `selector`.
function caretAfter(session, selector, after) {
  return session.executeScript(
    `const [selector, after] = arguments;
     const area = ${SHOWN_AREA};
     area.focus();
     const walker = document.createTreeWalker(area.querySelector(selector), NodeFilter.SHOW_TEXT);
     for (let node = walker.nextNode(); node; node = walker.nextNode()) {
       const at = node.data.indexOf(after);
       if (at < 0) continue;
       getSelection().collapse(node, at + after.length);
       return true;
     }
     return false;`,
    [selector, after],
  )
}

// The line of the shown text that starts with `start`.
async function line(session, start) {
  return (await editorText(session)).split('\n').find((candidate) => candidate.startsWith(start))
}

test('typed text lands where the caret is, as the engine puts it', { skip }, async () => {
  const session = editor.session
  await waitForEditorText(session, (text) => text.includes('last'), 'the document')

  // in the middle of a paragraph and at its end, spaces included
  assert.ok(await caretAfter(session, 'p', 'plain'))
  await typeAtCaret('ly', sandbox.env)
  await waitForEditorText(session, (text) => text.includes('plainly words'), 'the word typed into')
  assert.ok(await caretAfter(session, 'p', 'here'))
  await typeAtCaret(' too', sandbox.env)
  await waitForEditorText(session, (text) => text.includes('plainly words here too'), 'the paragraph typed into')

  // at a link's end the engine types after the link, not into it
  assert.ok(await caretAfter(session, 'a', 'the link'))
  await typeAtCaret('x', sandbox.env)
  await waitForEditorText(session, (text) => text.includes('the linkx now'), 'the character after the link')
  assert.equal(await session.executeScript("return document.querySelector('#vditor .vditor-reset a').textContent"), 'the link')

  // a table cell collapses spaces: left to the engine
  assert.ok(await caretAfter(session, 'td', 'cell'))
  await typeAtCaret('s', sandbox.env)
  await waitForEditorText(session, (text) => /cells\s+two/.test(text), 'the cell typed into')

  assert.equal(await line(session, 'plain'), 'plainly words here too')
})
