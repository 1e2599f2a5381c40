// Typing real keys into the Editor page's component: plain characters are put in by the page, the rest by the
// engine, and the text comes out as the engine alone makes it (in the middle and at the end of a paragraph, at a
// link's edge, in a table cell).
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox, startDriven, stopDriven } from '../lib/program.mjs'
import { startWindowManager } from '../lib/x11.mjs'
import { SHOWN_AREA, editorText, typeAtCaret, waitForEditorText } from '../lib/editor_page.mjs'

const binary = process.env.LARKSPUR_EDITOR_BINARY
const skip = binary ? false : 'LARKSPUR_EDITOR_BINARY is not set'

let sandbox
let driven
let stopWindowManager

before(async () => {
  if (skip) return
  sandbox = await makeSandbox('editor-page-typing', { binary })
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
  stopWindowManager = await startWindowManager(sandbox.env)
  driven = await startDriven(sandbox, { args: ['typing.md'] })
})

after(async () => {
  if (skip) return
  await stopDriven(driven)
  await stopWindowManager()
  await sandbox.remove()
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
  const session = driven.session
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
