// The page's own path for typed characters (typedText.js) against the engine's: at caret places drawn from a seeded
// generator in a real document, the same keys typed once as the page types them and once with every character left
// to the engine must leave the same markup and the same caret. Set E2E_SEED to replay a failing draw.
//
// The engine gets every character when each key is preceded by an edit of another kind: the page leaves the next
// character to the engine after any such edit (a typing style may be pending), so a capturing keydown listener that
// sends the editing area a synthetic "formatBold" beforeinput turns the page's path off without a hook in the page.
// The page's path announces each character it types with an input event of its own (not a trusted one): counting
// those proves that the switch works and that the page's path typed in the comparison at all.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { EDITOR_TITLE, LONG_WAIT, SHOWN_AREA, skipWithoutEditor, startEditor, typeAtCaret, waitForEditorText } from '../lib/editor_page.mjs'
import { waitFor } from '../lib/wait.mjs'

const skip = skipWithoutEditor

const PLACES = 20
const TYPED = 'ab c'
const SEED = Number(process.env.E2E_SEED ?? Date.now() % 2 ** 31)

const DOCUMENT = [
  '# A heading to type into',
  '',
  'A paragraph with **strong words** and *emphasis* inside, then `inline code` and more text.',
  '',
  'See [the link](https://example.invalid/) and plain text after it.',
  '',
  '- first item of the list',
  '- second item with *emphasis* in it',
  '',
  '| col a | col b |',
  '| --- | --- |',
  '| cell one | cell two |',
  '| more text | last cell |',
  '',
  'Closing paragraph of the document.',
  '',
].join('\n')

let sandbox
let editor

before(async () => {
  if (skip) return
  editor = await startEditor('editor-typing-diff', {
    windowManager: true,
    args: ['differential.md'],
    prepare: async (sandbox) => {
      await fs.writeFile(path.join(sandbox.folders.launcher, 'differential.md'), DOCUMENT)
    },
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
})

// A small seeded generator (mulberry32): the same seed draws the same places.
function generator(seed) {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32
  }
}

// An offset in a text of this length: half of them at an end of the text, where the editing rules differ most.
function drawOffset(random, length) {
  const draw = random()
  if (draw < 0.25) return 0
  if (draw < 0.5) return length
  return Math.floor(random() * (length + 1))
}

// In the page: the editing area's text nodes a caret can be put into (shown, editable, with visible text).
const CARET_NODES = `
  function caretNodes(area) {
    const nodes = [];
    const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!parent.isContentEditable || !parent.checkVisibility({ visibilityProperty: true })) continue;
      if (/^[\\s\\u200b]*$/.test(node.data)) continue;
      nodes.push(node);
    }
    return nodes;
  }`

// Keeps the document's markup to restore (once), counts the typed characters' input events by who typed them, and
// adds the switch that leaves every character to the engine. Restores the document; answers the caret nodes' texts.
function prepare(session) {
  return session.executeScript(`
    ${CARET_NODES}
    const area = ${SHOWN_AREA};
    if (!window.differential) {
      window.differential = { original: area.innerHTML, engineTypes: false, engine: 0, page: 0 };
      area.addEventListener('input', (event) => {
        if (event.inputType !== 'insertText') return;
        if (event.isTrusted) window.differential.engine++;
        else window.differential.page++;
      }, true);
      window.addEventListener('keydown', () => {
        if (!window.differential.engineTypes) return;
        area.dispatchEvent(new InputEvent('beforeinput', { inputType: 'formatBold', bubbles: true, cancelable: true }));
      }, true);
    }
    area.innerHTML = window.differential.original;
    return caretNodes(area).map((node) => node.data);`)
}

// Restores the document, chooses who types and puts the caret at the place. Answers the index of the edited block.
function startRun(session, place, engineTypes) {
  return session.executeScript(
    `${CARET_NODES}
     const [place, engineTypes] = arguments;
     const area = ${SHOWN_AREA};
     area.innerHTML = window.differential.original;
     Object.assign(window.differential, { engineTypes, engine: 0, page: 0 });
     area.focus();
     const node = caretNodes(area)[place.node];
     getSelection().collapse(node, place.offset);
     let block = node;
     while (block.parentNode !== area) block = block.parentNode;
     return Array.prototype.indexOf.call(area.childNodes, block);`,
    [place, engineTypes],
  )
}

// The edited block's markup, the caret as a path of child indices from the area with its offset, and how many
// characters each path typed.
function outcome(session, blockIndex) {
  return session.executeScript(
    `const area = ${SHOWN_AREA};
     const selection = getSelection();
     const caret = [];
     for (let node = selection.anchorNode; node && node !== area; node = node.parentNode) {
       caret.unshift(Array.prototype.indexOf.call(node.parentNode.childNodes, node));
     }
     const { engine, page } = window.differential;
     return {
       blocks: area.childNodes.length,
       block: area.childNodes[arguments[0]]?.outerHTML ?? null,
       caret: { path: caret, offset: selection.anchorOffset, collapsed: selection.isCollapsed },
       typed: { engine, page },
     };`,
    [blockIndex],
  )
}

async function typeRun(session, place, engineTypes, typed = TYPED) {
  const blockIndex = await startRun(session, place, engineTypes)
  await typeAtCaret(typed, sandbox.env)
  await waitFor(
    async () => {
      const { engine, page } = await session.executeScript('return window.differential')
      return engine + page >= typed.length
    },
    { ...LONG_WAIT, what: `${typed.length} typed characters` },
  )
  return outcome(session, blockIndex)
}

test('the page types characters as the engine does, wherever the caret is', { skip }, async (t) => {
  const session = editor.session
  await waitForEditorText(session, (text) => text.includes('Closing paragraph'), 'the document')
  const lengths = (await prepare(session)).map((text) => text.length)
  const random = generator(SEED)
  let typedByPage = 0
  for (let run = 0; run < PLACES; run++) {
    const node = Math.floor(random() * lengths.length)
    const place = { node, offset: drawOffset(random, lengths[node]) }
    const where = `seed ${SEED}, place ${run} (text node ${place.node}, offset ${place.offset})`
    const byPage = await typeRun(session, place, false)
    const byEngine = await typeRun(session, place, true)
    assert.equal(byEngine.typed.page, 0, `the page typed although the engine was to type (${where})`)
    typedByPage += byPage.typed.page
    assert.deepEqual(
      { blocks: byPage.blocks, block: byPage.block, caret: byPage.caret },
      { blocks: byEngine.blocks, block: byEngine.block, caret: byEngine.caret },
      `the page's path (actual) and the engine's (expected) differ at ${where}`,
    )
  }
  t.diagnostic(`seed ${SEED}: the page typed ${typedByPage} of ${PLACES * TYPED.length} characters`)
  assert.ok(typedByPage > 0, `the page's path typed no character at all (seed ${SEED})`)
})

// The Insert key turns the engine's overwrite mode on and off; while it is on, the page's path types nothing. What
// the engine then makes of the text is not checked: in this webview it overwrites the first character typed after
// the key, or none, from one run to the next.
test("in overwrite mode every character is the engine's", { skip }, async () => {
  const session = editor.session
  await waitForEditorText(session, (text) => text.includes('Closing paragraph'), 'the document')
  const texts = await prepare(session)
  const place = { node: texts.indexOf('Closing paragraph of the document.'), offset: 3 }

  // the engine toggles overwrite mode only with the caret in editable text
  await startRun(session, place, false)
  await pressKeysInWindow(EDITOR_TITLE, 'Insert', sandbox.env)
  const overwriting = await typeRun(session, place, false, 'xyz')
  assert.deepEqual(overwriting.typed, { engine: 3, page: 0 })

  await startRun(session, place, false)
  await pressKeysInWindow(EDITOR_TITLE, 'Insert', sandbox.env)
  const inserting = await typeRun(session, place, false, 'xyz')
  assert.equal(inserting.typed.page, 3)
  assert.equal(inserting.block.replace(/<[^>]*>/g, ''), 'Cloxyzsing paragraph of the document.')
})
