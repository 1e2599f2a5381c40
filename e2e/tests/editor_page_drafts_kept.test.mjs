// Typing the real editor must never lose: a draft that does not fit into the web storage, the draft of a file that
// was moved away, typing where no row's text is shown, and 新建 when the Downloads folder does not exist yet.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { startPlain } from '../lib/program.mjs'
import { clickElement, clickElementWithText, rightClickElement, waitForElement } from '../lib/elements.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import {
  EDITOR_TITLE,
  LONG_WAIT,
  SHOWN_AREA,
  editorText,
  exitProgram,
  rowsShown,
  skipWithoutEditor,
  startEditor,
  storedDraft,
  storedList,
  typeAtCaret,
  typeAtEnd,
  waitForEditorText,
} from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

let sandbox
let editor
let draftFolder

before(async () => {
  if (skip) return
  editor = await startEditor('ed-drafts', {
    windowManager: true,
    args: ['big.md'],
    prepare: async (sandbox) => {
      draftFolder = path.join(sandbox.folders.data, 'com.larkspur.larkspureditor', 'drafts')
      // about 40 KB as the web storage counts it: two bytes a character
      await fs.writeFile(path.join(sandbox.folders.launcher, 'big.md'), '# big\n\n' + '长段落的文字。'.repeat(3000) + '\n\nlast line\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'small.md'), '# small\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'gone.md'), '# gone\n')
    },
  })
  sandbox = editor.sandbox
  for (const name of ['small.md', 'gone.md']) {
    const start = startPlain(sandbox, [name])
    assert.deepEqual(await start.waitForExit(15_000), { code: 0, signal: null }, start.stderr)
  }
})

after(async () => {
  await editor?.stop()
})

const session = () => editor.session
const rowNamed = async (name) => (await storedList(session())).find((row) => row.FileName === name)
const rowSelector = async (name) => `.fileRow[data-file-id="${(await rowNamed(name)).FileID}"]`

async function openRow(name, shows) {
  await clickElement(session(), await rowSelector(name))
  await waitForEditorText(session(), shows, `the row ${name}`)
}

test('a draft that does not fit into the web storage is kept in a file, through a row switch and a restart', { skip }, async () => {
  await waitFor(async () => (await storedList(session())).length === 3, { ...LONG_WAIT, what: 'three rows' })
  assert.deepEqual((await storedList(session())).map((row) => row.FileName), ['big.md', 'small.md', 'gone.md'])
  // other keys fill the storage up to a few thousand characters, as large drafts of other rows would; each is
  // written once, so the storage is not still busy writing when the program ends
  await session().executeScript(`
    let count = 0;
    for (const size of [256 * 1024, 16 * 1024, 1024]) {
      for (;;) {
        try { localStorage.setItem('filler' + count, 'x'.repeat(size)); count++ } catch { break }
      }
    }
    for (let index = 1; index <= 3; index++) localStorage.removeItem('filler' + (count - index));`)
  await openRow('big.md', (text) => text.includes('last line'))
  await typeAtEnd(session(), ' over quota', sandbox.env)
  const big = await waitFor(async () => {
    const row = await rowNamed('big.md')
    return row.NeedSave === true && row.DraftInFile === true && row
  }, { ...LONG_WAIT, what: 'the draft to go to a file' })
  assert.equal(await storedDraft(session(), big.FileID), null)
  const draftFile = path.join(draftFolder, `${big.FileID}.md`)
  await waitFor(async () => /over quota/.test(await fs.readFile(draftFile, 'utf8').catch(() => '')), {
    ...LONG_WAIT,
    what: 'the draft file to hold the typing',
  })
  assert.equal((await fs.stat(draftFile)).mode & 0o777, 0o600)

  await openRow('small.md', (text) => text.includes('small'))
  await openRow('big.md', (text) => text.includes('over quota'))

  await exitProgram(editor.driven)
  await editor.start()
  await waitForEditorText(session(), (text) => text.includes('over quota'), 'the draft after the restart')
  assert.deepEqual((await rowsShown(session()))[0], { name: 'big.md', current: true, dot: true, missing: false })

  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+s', sandbox.env)
  await waitFor(async () => /over quota/.test(await fs.readFile(path.join(sandbox.folders.launcher, 'big.md'), 'utf8')), {
    ...LONG_WAIT,
    what: 'Ctrl+S to write the file',
  })
  await waitFor(() => fs.access(draftFile).then(() => false, () => true), { ...LONG_WAIT, what: 'the draft file to go' })
  await session().executeScript("for (const key of Object.keys(localStorage)) if (key.startsWith('filler')) localStorage.removeItem(key)")
})

test("a moved file's draft stays shown and is saved under another name", { skip }, async () => {
  const small = path.join(sandbox.folders.launcher, 'small.md')
  await openRow('small.md', (text) => text.includes('small'))
  await typeAtEnd(session(), ' kept typing', sandbox.env)
  const row = await waitFor(async () => {
    const found = await rowNamed('small.md')
    return found.NeedSave === true && /kept typing/.test(await storedDraft(session(), found.FileID)) && found
  }, { ...LONG_WAIT, what: 'the draft of small.md' })
  await fs.rename(small, path.join(sandbox.root, 'small-moved.md'))

  await openRow('big.md', (text) => text.includes('last line'))
  await openRow('small.md', (text) => text.includes('kept typing'))
  await waitFor(async () => (await rowsShown(session())).find((shown) => shown.name === 'small.md').missing, {
    ...LONG_WAIT,
    what: 'the row to be marked missing',
  })

  await rightClickElement(session(), await rowSelector('small.md'), { window: EDITOR_TITLE, env: sandbox.env })
  await clickElementWithText(session(), '.rowMenu .menuItem', '重命名')
  const rename = await waitForElement(session(), '.renameInput')
  await session().call('POST', `/element/${rename}/value`, { text: '\uE003'.repeat(8) + 'rescued\uE007' })
  const rescued = path.join(sandbox.folders.launcher, 'rescued.md')
  await waitFor(async () => /kept typing/.test(await fs.readFile(rescued, 'utf8').catch(() => '')), {
    ...LONG_WAIT,
    what: 'the draft to be saved as rescued.md',
  })
  const saved = await waitFor(async () => {
    const found = await rowNamed('rescued.md')
    return found && found.NeedSave === false && found
  }, { ...LONG_WAIT, what: 'the row to be saved' })
  assert.equal(saved.FileID, row.FileID)
  assert.equal(await storedDraft(session(), row.FileID), null)
})

test('a file that appears at the new name just before the draft is saved there stays as it is', { skip }, async () => {
  const rescued = path.join(sandbox.folders.launcher, 'rescued.md')
  await openRow('rescued.md', (text) => text.includes('kept typing'))
  await typeAtEnd(session(), ' second draft', sandbox.env)
  const row = await waitFor(async () => {
    const found = await rowNamed('rescued.md')
    return found.NeedSave === true && /second draft/.test(await storedDraft(session(), found.FileID)) && found
  }, { ...LONG_WAIT, what: 'the draft of rescued.md' })
  await fs.rm(rescued)
  await openRow('big.md', (text) => text.includes('last line'))
  await openRow('rescued.md', (text) => text.includes('second draft'))
  await waitFor(async () => (await rowsShown(session())).find((shown) => shown.name === 'rescued.md').missing, {
    ...LONG_WAIT,
    what: 'the row to be marked missing',
  })
  // the page's call that saves the draft is held back until another program has written a file at that name
  await session().executeScript(`
    window.heldCalls = [];
    const hold = (event) => {
      if (JSON.parse(event.detail).cmd !== 'create_text_file_absolute') return;
      event.stopImmediatePropagation();
      window.heldCalls.push(event.detail);
      window.removeEventListener('frame:call', hold, true);
    };
    window.addEventListener('frame:call', hold, true);`)

  await rightClickElement(session(), await rowSelector('rescued.md'), { window: EDITOR_TITLE, env: sandbox.env })
  await clickElementWithText(session(), '.rowMenu .menuItem', '重命名')
  const rename = await waitForElement(session(), '.renameInput')
  await session().call('POST', `/element/${rename}/value`, { text: '\uE003'.repeat(8) + 'taken\uE007' })
  await waitFor(() => session().executeScript('return window.heldCalls.length === 1'), { ...LONG_WAIT, what: 'the save to be called' })
  const taken = path.join(sandbox.folders.launcher, 'taken.md')
  assert.equal(JSON.parse(await session().executeScript('return window.heldCalls[0]')).args.path, taken)
  await fs.writeFile(taken, '# written by another program\n')
  await session().executeScript("document.dispatchEvent(new CustomEvent('frame:call', { detail: window.heldCalls[0] }))")

  await waitFor(async () => (await noticeTexts()).some((text) => text.includes('文件已存在') && text.includes(taken)), {
    ...LONG_WAIT,
    what: 'the notice naming the file in the way',
  })
  assert.equal(await fs.readFile(taken, 'utf8'), '# written by another program\n')
  const kept = await rowNamed('rescued.md')
  assert.equal(kept.FileID, row.FileID)
  assert.equal(kept.NeedSave, true)
  assert.match(await storedDraft(session(), row.FileID), /second draft/)
  await session().call('POST', `/element/${await waitForElement(session(), '.renameInput')}/value`, { text: '\uE00C' })
  await waitFor(async () => session().executeScript("return document.querySelector('.renameInput') === null"), {
    ...LONG_WAIT,
    what: 'Escape to end the rename',
  })
})

test('the missing-file text takes no typing', { skip }, async () => {
  await fs.rm(path.join(sandbox.folders.launcher, 'gone.md'))
  await openRow('gone.md', (text) => text.includes('系统找不到指定的文件'))
  assert.equal(await session().executeScript(`return ${SHOWN_AREA}.getAttribute('contenteditable')`), 'false')
  await typeAtCaret('zz', sandbox.env)
  assert.doesNotMatch(await editorText(session()), /zz/)
  assert.equal((await rowNamed('gone.md')).NeedSave, undefined)
  await openRow('big.md', (text) => text.includes('last line'))
  assert.equal(await session().executeScript(`return ${SHOWN_AREA}.getAttribute('contenteditable')`), 'true')
})

test('新建 makes the missing Downloads folder, says why a name is refused, and shows the new path', { skip }, async () => {
  const downloads = path.join(sandbox.folders.home, 'Downloads')
  await assert.rejects(fs.access(downloads))
  await clickElementWithText(session(), '.listButton', '新建')
  const input = await waitForElement(session(), '.newFileCard input')
  await session().call('POST', `/element/${input}/value`, { text: 'a/b' })
  await clickElementWithText(session(), '.newFileCard .n-button', '确认')
  await waitFor(async () => (await noticeTexts()).some((text) => text.includes('文件名不可用')), { ...LONG_WAIT, what: 'the refusal' })

  await session().call('POST', `/element/${input}/value`, { text: '\uE003'.repeat(3) + 'fresh' })
  await clickElementWithText(session(), '.newFileCard .n-button', '确认')
  const created = path.join(downloads, 'fresh.md')
  await waitFor(() => fs.access(created).then(() => true, () => false), { ...LONG_WAIT, what: 'the new file' })
  await waitFor(async () => (await noticeTexts()).some((text) => text.includes('已新建') && text.includes(created)), {
    ...LONG_WAIT,
    what: 'the notice with the new path',
  })
  const listed = await waitFor(async () => await rowNamed('fresh.md'), { ...LONG_WAIT, what: 'the new row' })
  assert.equal(listed.FilePath, created)
})

function noticeTexts() {
  return session().executeScript("return Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)")
}
