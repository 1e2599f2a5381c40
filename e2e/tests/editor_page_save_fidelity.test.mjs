// One key typed and saved changes the file only there: link reference definitions, footnotes, HTML blocks and front
// matter stay where they were, and a 1 MB document still ends with its own last line. The component's own way of
// writing a document (blank lines it drops or adds, spaces on empty lines) is left out of the comparison.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import { EDITOR_TITLE, LONG_WAIT, SHOWN_AREA, skipWithoutEditor, startEditor, typeAtCaret, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

const NOTES = [
  '---',
  'title: Notes',
  '---',
  '',
  '# Notes',
  '',
  'See [the guide][g] for details, and a claim[^1].',
  '',
  '[g]: https://example.invalid/guide',
  '',
  '[^1]: Where the claim comes from.',
  '',
  '<div class="box">',
  'boxed text',
  '</div>',
  '',
  '## Next',
  '',
  'Last line.',
  '',
].join('\n')

// 1 MB of sections with unique headings (the page converts such a document in pieces), then its own last line
function largeDocument() {
  const prose = 'Words of a long paragraph that goes on for a while, as real notes do. 中文的句子也在这里。'.repeat(4)
  const section = (index) =>
    [`## Section ${index}`, '', `Paragraph ${index} with **bold**, \`code\` and a [link](https://example.invalid/${index}).`, '',
      prose, '', '- an item', '- another item', '', ...(index % 20 === 0 ? ['```js', `const value = ${index}`, '```', ''] : []), ''].join('\n')
  const parts = ['# Large document', '', '']
  let length = 0
  for (let index = 0; length < 1_000_000; index++) {
    parts.push(section(index))
    length += parts.at(-1).length
  }
  return parts.join('\n') + 'The very last line of the large document.\n'
}

let editor
let folder

before(async () => {
  if (skip) return
  editor = await startEditor('editor-save-fidelity', {
    windowManager: true,
    args: ['notes.md'],
    prepare: async (sandbox) => {
      folder = sandbox.folders.launcher
      await fs.writeFile(path.join(folder, 'notes.md'), NOTES)
      await fs.writeFile(path.join(folder, 'large.md'), largeDocument())
    },
  })
})

after(async () => {
  await editor?.stop()
})

const session = () => editor.session

// The lines that carry text, without the spaces around them: what the component's own writing of a document keeps.
const textLines = (text) => text.split('\n').map((line) => line.trim()).filter(Boolean)

// Puts the caret right after the first `after` in the editing area.
async function caretAfter(after) {
  const placed = await session().executeScript(
    `const area = ${SHOWN_AREA};
     area.focus();
     const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT);
     for (let node = walker.nextNode(); node; node = walker.nextNode()) {
       const at = node.data.indexOf(arguments[0]);
       if (at < 0) continue;
       getSelection().collapse(node, at + arguments[0].length);
       node.parentElement.scrollIntoView({ block: 'center', behavior: 'instant' });
       return true;
     }
     return false;`,
    [after],
  )
  assert.ok(placed, `"${after}" is in the editing area`)
}

// Types one key after `after`, saves with Ctrl+S and answers the file once the save wrote it.
async function typeOneKeyAndSave(file, after, original) {
  await caretAfter(after)
  await typeAtCaret('X', editor.sandbox.env)
  // the caret's block only: the text of a whole 1 MB document takes seconds to read
  await waitFor(
    () => session().executeScript(
      `const node = getSelection().anchorNode;
       const block = (node?.nodeType === 1 ? node : node?.parentElement)?.closest('[data-block]');
       return block?.textContent.includes(arguments[0]) ?? false;`,
      [`${after}X`],
    ),
    { ...LONG_WAIT, what: 'the typed key' },
  )
  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+s', editor.sandbox.env)
  return waitFor(
    async () => {
      const saved = await fs.readFile(path.join(folder, file), 'utf8')
      return saved !== original && saved
    },
    { ...LONG_WAIT, timeoutMs: 60_000, what: `the save of ${file}` },
  )
}

test('a key typed before a reference definition leaves the definition, the footnote, the HTML block and the front matter in place', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes('Last line.'), 'the notes')
  const saved = await typeOneKeyAndSave('notes.md', 'for details', NOTES)
  assert.deepEqual(textLines(saved), textLines(NOTES.replace('for details', 'for detailsX')))
  assert.ok(saved.startsWith('---\ntitle: Notes\n---\n'), 'the front matter opens the file')
})

test('a key typed into a 1 MB document saves it with only that key changed, to its own last line', { skip }, async () => {
  const large = largeDocument()
  await editor.restart({ args: ['large.md'] })
  await waitFor(
    () => session().executeScript(`return (${SHOWN_AREA})?.lastElementChild?.textContent.includes('The very last line') ?? false`),
    { ...LONG_WAIT, timeoutMs: 120_000, what: 'the large document to show' },
  )
  const saved = await typeOneKeyAndSave('large.md', 'Paragraph 1500 with', large)
  assert.ok(saved.endsWith('The very last line of the large document.\n'), 'the file ends with its own last line')
  const expected = textLines(large.replace('Paragraph 1500 with', 'Paragraph 1500 withX'))
  const lines = textLines(saved)
  assert.equal(lines.length, expected.length)
  assert.deepEqual(lines.filter((line, index) => line !== expected[index]).slice(0, 5), [])
})
