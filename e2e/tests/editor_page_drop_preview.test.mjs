// The Editor page in the real editor: a Markdown file and a picture dropped onto the window, the preview window of
// a row, and a document holding script that must not run, in the editor nor in the preview.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { frameCall, pageClientScript } from '../lib/bridge.mjs'
import { clickElementWithText, waitForElement } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'
import { startDragSource } from '../lib/drag_source.mjs'
import { LONG_WAIT, currentRowName, skipWithoutEditor, startEditor, storedDraft, storedList, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

// A 1 x 1 PNG.
const PICTURE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)
const DOCUMENT = [
  '# Heading one',
  '',
  'saved text',
  '',
  '## Heading two',
  '',
  '<img src="missing.png" onerror="window.__ran = (window.__ran || 0) + 1">',
  '',
  '<script>window.__ran = (window.__ran || 0) + 1</script>',
  '',
].join('\n')

let sandbox
let editor
let outside
let mainHandle

before(async () => {
  if (skip) return
  editor = await startEditor('editor-page-drop', {
    windowManager: true,
    args: ['doc.md'],
    prepare: async (sandbox) => {
      outside = path.join(sandbox.root, 'outside')
      await fs.mkdir(outside, { recursive: true })
      await fs.writeFile(path.join(sandbox.folders.launcher, 'doc.md'), DOCUMENT)
      await fs.writeFile(path.join(outside, 'dropped.md'), '# dropped\n\ndropped text\n')
      await fs.writeFile(path.join(outside, 'dot.png'), PICTURE)
    },
  })
  sandbox = editor.sandbox
  mainHandle = await editor.session.windowHandle()
})

after(async () => {
  await editor?.stop()
})

const session = () => editor.session

// Drags the files from the drag source onto the middle of the editor's window (900 x 650, centred on 1280 x 800).
async function dropFiles(paths, check, what) {
  const source = startDragSource(paths, sandbox.env)
  try {
    return await source.dragUntil(640, 400, check, what)
  } finally {
    source.stop()
  }
}

test('a document holding script shows without running it', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes('saved text'), 'the document in the component')
  assert.equal(await session().executeScript('return window.__ran'), null)
})

test('the outline panel lists the headings once opened; an empty editing area shows its placeholder', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes('saved text'), 'the document in the component')
  const outlineText = () =>
    session().executeScript(`
      const panel = document.querySelector('#vditor .vditor-outline');
      return panel && panel.style.display === 'block' ? panel.textContent : null;`)
  const toggleOutline = () => session().executeScript(`document.querySelector('#vditor .vditor-toolbar [data-type="outline"]').click()`)
  await toggleOutline()
  await waitFor(async () => (await outlineText())?.includes('Heading two'), { ...LONG_WAIT, what: 'the outline to list the headings' })
  await toggleOutline()
  await waitFor(async () => (await outlineText()) === null, { ...LONG_WAIT, what: 'the outline to close' })
  // a second editing area beside the component's own, empty and then with a block
  const placeholder = await session().executeScript(`
    const area = document.createElement('pre');
    area.className = 'vditor-reset';
    area.setAttribute('placeholder', 'shown while empty');
    document.querySelector('#vditor .vditor-wysiwyg').appendChild(area);
    const empty = getComputedStyle(area, '::before').content;
    area.innerHTML = '<p data-block="0">text</p>';
    const filled = getComputedStyle(area, '::before').content;
    area.remove();
    return [empty, filled];`)
  assert.equal(placeholder[0], '"shown while empty"')
  assert.notEqual(placeholder[1], '"shown while empty"')
})

test('headings and code blocks show their labels beside them without floats, which made leaving long documents slow', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes('saved text'), 'the document in the component')
  // a second editing area beside the component's own, with a paragraph, a heading and a code block
  const shown = await session().executeScript(`
    const area = document.createElement('pre');
    area.className = 'vditor-reset';
    area.innerHTML = '<p>paragraph</p><h2>heading</h2><div class="vditor-wysiwyg__block" data-type="code-block">' +
      '<pre class="vditor-wysiwyg__preview"><code class="hljs">code</code></pre></div>';
    document.querySelector('#vditor .vditor-wysiwyg').appendChild(area);
    const [p, h2, block] = area.children;
    const label = (element) => getComputedStyle(element, '::before');
    const result = {
      contents: [label(h2).content, label(block).content],
      floats: [label(h2).float, label(block).float],
      codeBoxAtParagraph: block.querySelector('code').getBoundingClientRect().left === p.getBoundingClientRect().left,
    };
    area.remove();
    return result;`)
  assert.deepEqual(shown, {
    contents: ['"H2"', '"</>"'],
    floats: ['none', 'none'],
    codeBoxAtParagraph: true,
  })
})

test('the editing area fills the pane below the toolbar while its layout is kept to itself', { skip }, async () => {
  await waitForEditorText(session(), (text) => text.includes('saved text'), 'the document in the component')
  // the WYSIWYG box takes no size from its text: a box sized by its content would collapse to nothing here
  const boxes = await session().executeScript(`
    const height = (selector) => Math.round(document.querySelector(selector).getBoundingClientRect().height);
    const bottom = (selector) => Math.round(document.querySelector(selector).getBoundingClientRect().bottom);
    return {
      contained: getComputedStyle(document.querySelector('#vditor .vditor-wysiwyg')).contain,
      areaFillsBox: height('#vditor .vditor-wysiwyg > .vditor-reset') === height('#vditor .vditor-wysiwyg'),
      boxFillsPane: bottom('#vditor .vditor-wysiwyg') === bottom('#vditor .vditor-content'),
      boxBelowToolbar: Math.round(document.querySelector('#vditor .vditor-wysiwyg').getBoundingClientRect().top) === bottom('#vditor .vditor-toolbar'),
      tall: height('#vditor .vditor-wysiwyg') > 300,
    };`)
  assert.deepEqual(boxes, { contained: 'size layout', areaFillsBox: true, boxFillsPane: true, boxBelowToolbar: true, tall: true })
})

test('a dropped Markdown file becomes a row; a dropped picture is embedded into the open text', { skip }, async () => {
  const dropped = path.join(outside, 'dropped.md')
  await dropFiles([dropped], async () => (await storedList(session())).some((row) => row.FilePath === dropped), 'the dropped file to be listed')
  await waitForEditorText(session(), (text) => text.includes('dropped text'), 'the dropped file to open')
  assert.equal(await currentRowName(session()), 'dropped.md')

  const row = (await storedList(session())).find((entry) => entry.FilePath === dropped)
  await dropFiles(
    [path.join(outside, 'dot.png')],
    async () => (await storedDraft(session(), row.FileID))?.includes(`![alt](data:application/octet-stream;base64,${PICTURE.toString('base64')})`),
    'the picture to be embedded into the draft',
  )
  assert.equal((await storedList(session())).length, 2, 'a picture adds no row')
})

// Records in the main page whether the window with this label is visible, as often as the frame answers.
async function watchVisibility(label) {
  await session().executeScript(
    `${await pageClientScript()}
     const label = arguments[0];
     window.__visibility = [];
     const poll = () => {
       if (window.__visibility.includes(true)) return;
       window.__e2eFrame.invoke('plugin:window|is_visible', { label }).then(
         (visible) => window.__visibility.push(visible),
         () => {},
       ).then(() => setTimeout(poll, 5));
     };
     poll();`,
    [label],
  )
}

test('"预览" opens one hidden window per row that its page shows, with the saved text and an outline', { skip }, async () => {
  await clickElementWithText(session(), '.fileName', 'doc.md')
  await waitForEditorText(session(), (text) => text.includes('saved text'), 'the document row')
  const doc = (await storedList(session())).find((row) => row.FileName === 'doc.md')
  await watchVisibility(`editor-preview-${doc.FileID}`)
  await clickElementWithText(session(), '.headtool', '预览')

  const previewHandle = await waitFor(async () => (await session().windowHandles()).find((handle) => handle !== mainHandle), {
    ...LONG_WAIT,
    what: 'the preview window',
  })
  const seen = await waitFor(async () => {
    const states = await session().executeScript('return window.__visibility')
    return states.includes(true) && states
  }, { ...LONG_WAIT, what: 'the preview page to show its window' })
  assert.equal(seen[0], false, 'the window is created hidden')

  await session().switchToWindow(previewHandle)
  await waitFor(async () => (await session().executeScript("return document.querySelector('#preview')?.innerText ?? ''")).includes('saved text'), {
    ...LONG_WAIT,
    what: 'the preview to render the file',
  })
  // the outline column shows once it has entries
  await waitForElement(session(), '#outline span', LONG_WAIT)
  const outline = await session().executeScript(
    "const o = document.querySelector('#outline'); return { display: getComputedStyle(o).display, text: o.innerText }",
  )
  assert.notEqual(outline.display, 'none')
  assert.match(outline.text, /Heading one[\s\S]*Heading two/)
  assert.equal(await session().executeScript('return window.__ran'), null, 'no script ran in the preview')

  // a second "预览" for the same row opens no second window; another row gets its own
  await session().switchToWindow(mainHandle)
  await clickElementWithText(session(), '.headtool', '预览')
  await clickElementWithText(session(), '.fileName', 'dropped.md')
  await waitForEditorText(session(), (text) => text.includes('dropped text'), 'the dropped row')
  await clickElementWithText(session(), '.headtool', '预览')
  await waitFor(async () => (await session().windowHandles()).length === 3, { ...LONG_WAIT, what: 'a preview window for the second row' })
  const second = (await storedList(session())).find((row) => row.FileName === 'dropped.md')
  await waitFor(async () => (await frameCall(session(), 'plugin:window|is_visible', { label: `editor-preview-${second.FileID}` })).value === true, {
    ...LONG_WAIT,
    what: 'the second preview window to show',
  })
  assert.equal(await session().executeScript('return window.__ran'), null)
})
