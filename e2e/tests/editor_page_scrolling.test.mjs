// The WYSIWYG view of a document taller than its pane scrolls to the document's end: with the real mouse wheel and
// with Ctrl+End, right after a fresh start and again after a chart sample was inserted from the "图表" menu.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { clickInWindow } from '../lib/desktop.mjs'
import { clickElementWithText } from '../lib/elements.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import { EDITOR_TITLE, LONG_WAIT, SHOWN_AREA, skipWithoutEditor, startEditor, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

// 45 lines mixing code blocks, inline and block maths, a table and a mermaid diagram
const DOCUMENT = [
  '# Mixed document',
  '',
  'First paragraph with inline maths $a^2 + b^2 = c^2$ and `inline code`.',
  '',
  '```js',
  'function add(a, b) {',
  '  return a + b',
  '}',
  '```',
  '',
  '$$',
  '\\int_0^1 x^2 \\, dx = \\frac{1}{3}',
  '$$',
  '',
  '| name | value |',
  '| --- | --- |',
  '| one | 1 |',
  '| two | 2 |',
  '| three | 3 |',
  '',
  '```mermaid',
  'graph TD',
  '  A[Start] --> B{Choice}',
  '  B --> C[One]',
  '  B --> D[Two]',
  '```',
  '',
  '## Second part',
  '',
  '```python',
  'def square(x):',
  '    return x * x',
  '```',
  '',
  '- a list item',
  '- another item with $x_1$',
  '',
  '$$',
  'E = mc^2',
  '$$',
  '',
  'Closing paragraph of the mixed document.',
  '',
  'LAST-LINE-OF-THE-DOCUMENT',
  '',
].join('\n')

const LAST = 'LAST-LINE-OF-THE-DOCUMENT'

let sandbox
let editor

before(async () => {
  if (skip) return
  editor = await startEditor('editor-page-scrolling', {
    windowManager: true,
    args: ['mixed.md'],
    prepare: (sandbox) => fs.writeFile(path.join(sandbox.folders.launcher, 'mixed.md'), DOCUMENT),
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
})

const session = () => editor.session

// Where the view stands: whether the middle of the paragraph holding `text` lies within the window and the paragraph
// is what shows there (nothing covers it, nothing clips it away), and whether the document is taller than the window.
function view(text) {
  return session().executeScript(
    `const area = ${SHOWN_AREA};
     const block = Array.from(area.children).find((child) => child.textContent.includes(arguments[0]));
     const rect = block.getBoundingClientRect();
     const x = Math.round(rect.left + Math.min(rect.width / 2, 20));
     const y = Math.round((rect.top + rect.bottom) / 2);
     const hit = y >= 0 && y < innerHeight ? document.elementFromPoint(x, y) : null;
     return { inView: hit !== null && block.contains(hit), tall: area.scrollHeight > innerHeight };`,
    [text],
  )
}

const lastInView = async () => (await view(LAST)).inView

// Puts the caret at the start of the document, in view.
async function caretAtStart() {
  await session().executeScript(
    `const area = ${SHOWN_AREA};
     area.focus();
     getSelection().collapse(area.querySelector('h1').firstChild, 0);
     area.querySelector('h1').scrollIntoView({ block: 'start', behavior: 'instant' });`,
  )
  await waitFor(async () => !(await lastInView()), { ...LONG_WAIT, what: 'the view at the top of the document' })
}

// Turns the real mouse wheel over the text until the last line shows (a bounded number of turns).
async function wheelToEnd() {
  const point = await session().executeScript(
    `const rect = ${SHOWN_AREA}.querySelector('h1').getBoundingClientRect();
     return { x: Math.round(rect.left + 40), y: Math.round(rect.bottom + 40) };`,
  )
  for (let turn = 0; turn < 40 && !(await lastInView()); turn++) {
    await clickInWindow(EDITOR_TITLE, point.x, point.y, 5, sandbox.env)
  }
  return lastInView()
}

async function ctrlEndShowsEnd() {
  await caretAtStart()
  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+End', sandbox.env)
  return waitFor(lastInView, { ...LONG_WAIT, what: 'Ctrl+End to bring the last line into view' }).then(
    () => true,
    () => false,
  )
}

test('a fresh start scrolls to the end with the wheel and with Ctrl+End', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes(LAST), 'the mixed document')
  // the diagram and the maths are drawn: the document is at its full height
  await waitFor(() => session().executeScript(`return ${SHOWN_AREA}.querySelector('.language-mermaid svg, [data-subtype="mermaid"] svg') !== null`), {
    ...LONG_WAIT,
    what: 'the mermaid diagram to be drawn',
  })
  assert.deepEqual(await view(LAST), { inView: false, tall: true }, 'the document is taller than the window and starts at its top')
  assert.equal(await wheelToEnd(), true, 'the wheel brings the last line into view')
  assert.equal(await ctrlEndShowsEnd(), true)
})

test('after a chart sample is inserted the view still scrolls to the end', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes(LAST), 'the mixed document')
  // the caret in the first paragraph, then "图表" › "pie 饼图"
  await session().executeScript(
    `const area = ${SHOWN_AREA};
     area.focus();
     const paragraph = area.querySelector('p');
     getSelection().collapse(paragraph.lastChild, paragraph.lastChild.length);`,
  )
  await session().executeScript(`document.querySelector('#vditor .vditor-toolbar [data-type="图表"]').click()`)
  await clickElementWithText(session(), '#vditor .vditor-toolbar button, #vditor .vditor-hint button', 'pie 饼图')
  await waitForEditorText(session(), (text) => text.includes('宠物统计'), 'the pie sample in the text')
  assert.equal(await ctrlEndShowsEnd(), true, 'Ctrl+End brings the last line into view')
  await caretAtStart()
  assert.equal(await wheelToEnd(), true, 'the wheel brings the last line into view')
})
