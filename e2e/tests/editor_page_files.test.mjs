// The Editor page in the real editor: files from the command line and later starts, the stored list, drafts
// across row switches and restarts, Ctrl+S, new files in the Downloads folder, rename and delete from disk.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { startPlain } from '../lib/program.mjs'
import { frameCall } from '../lib/bridge.mjs'
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import { clickElementWithText, findElement, holdsFor, rightClickElement, waitForElement, waitForStillPage } from '../lib/elements.mjs'
import { pressKeysInWindow, shownTooltips } from '../lib/x11.mjs'
import { waitFor } from '../lib/wait.mjs'
import {
  EDITOR_TITLE,
  LONG_WAIT,
  currentRowName,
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
let downloads

before(async () => {
  if (skip) return
  editor = await startEditor('editor-page-files', {
    windowManager: true,
    args: ['notes.md'],
    prepare: async (sandbox) => {
      // The Downloads folder as the desktop names it: not the default ~/Downloads.
      downloads = path.join(sandbox.folders.home, 'Hämtningar')
      await fs.mkdir(downloads, { recursive: true })
      await fs.mkdir(sandbox.env.XDG_CONFIG_HOME, { recursive: true })
      await fs.writeFile(path.join(sandbox.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Hämtningar"\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'notes.md'), '# notes\n\nfirst file\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'other.md'), '# other\n\nsecond file\n')
    },
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
})

const session = () => editor.session
const rowNamed = async (name) => (await storedList(session())).find((row) => row.FileName === name)

async function rowSelector(name) {
  const row = await waitFor(() => rowNamed(name), { ...LONG_WAIT, what: `the row "${name}"` })
  return `.fileRow[data-file-id="${row.FileID}"]`
}

async function menuItem(name, item) {
  await rightClickElement(session(), await rowSelector(name), { window: EDITOR_TITLE, env: sandbox.env })
  await clickElementWithText(session(), '.rowMenu .menuItem', item)
}

async function confirmDialog() {
  await clickElementWithText(session(), '.n-dialog .n-button', '删了')
}

async function restart(args = []) {
  await frameCall(session(), 'exit_app').catch(() => {})
  assert.deepEqual(await editor.program.waitForExit(15_000), { code: 0, signal: null })
  await editor.restart({ args })
}

test('the start-up file shows; later starts append a new file and open a listed one spelled otherwise', { skip }, async () => {
  const launcher = sandbox.folders.launcher
  await waitForEditorText(session(), (text) => text.includes('first file'), 'the start-up file in the component')
  assert.deepEqual((await storedList(session())).map((row) => row.FilePath), [path.join(launcher, 'notes.md')])

  const second = startPlain(sandbox, ['other.md'])
  assert.deepEqual(await second.waitForExit(15_000), { code: 0, signal: null }, second.stderr)
  await waitForEditorText(session(), (text) => text.includes('second file'), 'the handed-over file in the component')
  assert.deepEqual(
    (await storedList(session())).map((row) => row.FilePath),
    [path.join(launcher, 'notes.md'), path.join(launcher, 'other.md')],
  )
  assert.equal(await currentRowName(session()), 'other.md')

  // "." components and ".." lead to the listed file
  await fs.mkdir(path.join(launcher, 'sub'), { recursive: true })
  const third = startPlain(sandbox, ['./sub/../notes.md'])
  assert.deepEqual(await third.waitForExit(15_000), { code: 0, signal: null }, third.stderr)
  await waitForEditorText(session(), (text) => text.includes('first file'), 'the listed row to open again')
  assert.equal(await currentRowName(session()), 'notes.md')
  assert.equal((await storedList(session())).length, 2)
})

test('an edit becomes a draft that survives a row switch, and Ctrl+S writes it', { skip }, async () => {
  const notesFile = path.join(sandbox.folders.launcher, 'notes.md')
  await typeAtEnd(session(), ' edited', sandbox.env)
  const notes = await waitFor(async () => {
    const row = await rowNamed('notes.md')
    return row.NeedSave === true && row
  }, { ...LONG_WAIT, what: 'the component to report the edit' })
  assert.match(await storedDraft(session(), notes.FileID), /edited/)

  await clickElementWithText(session(), '.fileName', 'other.md')
  await waitForEditorText(session(), (text) => text.includes('second file'), 'the other row')
  await clickElementWithText(session(), '.fileName', 'notes.md')
  await waitForEditorText(session(), (text) => text.includes('edited'), 'the draft of the first row')
  assert.deepEqual((await rowsShown(session())).map((row) => [row.name, row.dot]), [['notes.md', true], ['other.md', false]])
  assert.doesNotMatch(await fs.readFile(notesFile, 'utf8'), /edited/)

  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+s', sandbox.env)
  await waitFor(async () => /edited/.test(await fs.readFile(notesFile, 'utf8')), { ...LONG_WAIT, what: 'Ctrl+S to write the file' })
  await waitFor(async () => !(await rowsShown(session()))[0].dot, { ...LONG_WAIT, what: 'the dot to go' })
  assert.equal(await storedDraft(session(), notes.FileID), null)
  assert.equal((await rowNamed('notes.md')).NeedSave, false)
})

test('a draft outlives a restart of the program', { skip }, async () => {
  const notesFile = path.join(sandbox.folders.launcher, 'notes.md')
  await typeAtEnd(session(), ' unsaved', sandbox.env)
  await waitFor(async () => (await rowNamed('notes.md')).NeedSave === true, { ...LONG_WAIT, what: 'the edit to be reported' })

  await restart()
  await waitForEditorText(session(), (text) => text.includes('unsaved'), 'the draft after the restart')
  assert.deepEqual((await rowsShown(session())).map((row) => [row.name, row.current, row.dot]), [
    ['notes.md', true, true],
    ['other.md', false, false],
  ])
  assert.doesNotMatch(await fs.readFile(notesFile, 'utf8'), /unsaved/)
})

test('"新建" creates the file in the Downloads folder; rename and delete it from disk', { skip }, async () => {
  await clickElementWithText(session(), '.listButton', '新建')
  const input = await waitForElement(session(), '.newFileCard input')
  await session().call('POST', `/element/${input}/value`, { text: 'fresh' })
  await clickElementWithText(session(), '.newFileCard .n-button', '确认')
  const created = path.join(downloads, 'fresh.md')
  await waitFor(() => fs.access(created).then(() => true, () => false), { ...LONG_WAIT, what: 'the new file' })
  assert.equal(await fs.readFile(created, 'utf8'), '> 嘿！你新建了个Markdown文档！')
  const row = await waitFor(() => rowNamed('fresh.md'), { ...LONG_WAIT, what: 'the new row' })
  assert.equal(row.FilePath, created)
  await waitFor(async () => (await currentRowName(session())) === 'fresh.md', { ...LONG_WAIT, what: 'the new row to open' })

  await menuItem('fresh.md', '重命名')
  const rename = await waitForElement(session(), '.renameInput')
  // clearing the input would take its focus and so commit the empty name: backspaces, as a user types
  await session().call('POST', `/element/${rename}/value`, { text: '\uE003'.repeat(8) + 'renamed\uE007' })
  const renamed = path.join(downloads, 'renamed.md')
  await waitFor(() => fs.access(renamed).then(() => true, () => false), { ...LONG_WAIT, what: 'the file to be renamed' })
  await assert.rejects(fs.access(created))
  const after = await waitFor(() => rowNamed('renamed.md'), { ...LONG_WAIT, what: 'the renamed row' })
  assert.deepEqual([after.FileID, after.FilePath], [row.FileID, renamed])
  assert.equal(await findElement(session(), '.renameInput'), null)

  await menuItem('renamed.md', '从本地磁盘删除')
  await confirmDialog()
  await waitFor(() => fs.access(renamed).then(() => false, () => true), { ...LONG_WAIT, what: 'the file to be deleted' })
  await waitFor(async () => (await rowNamed('renamed.md')) === undefined, { ...LONG_WAIT, what: 'its row to go' })
})

test('rename and delete from disk act on a row whose file is a link, never on the file it points to', { skip }, async () => {
  for (const [link, target] of [['alias.md', 'real.md'], ['alias2.md', 'real2.md']]) {
    await fs.writeFile(path.join(downloads, target), `# ${target}\n`)
    await fs.symlink(target, path.join(downloads, link))
    const start = startPlain(sandbox, [path.join(downloads, link)])
    assert.deepEqual(await start.waitForExit(15_000), { code: 0, signal: null }, start.stderr)
    await waitFor(() => rowNamed(link), { ...LONG_WAIT, what: `the row of ${link}` })
  }

  await menuItem('alias2.md', '重命名')
  const rename = await waitForElement(session(), '.renameInput')
  await session().call('POST', `/element/${rename}/value`, { text: '\uE003'.repeat(8) + 'moved\uE007' })
  const moved = path.join(downloads, 'moved.md')
  await waitFor(() => fs.lstat(moved).then(() => true, () => false), { ...LONG_WAIT, what: 'the link to be renamed' })
  assert.equal(await fs.readlink(moved), 'real2.md')
  assert.equal(await fs.readFile(path.join(downloads, 'real2.md'), 'utf8'), '# real2.md\n')
  await assert.rejects(fs.lstat(path.join(downloads, 'alias2.md')))

  await menuItem('alias.md', '从本地磁盘删除')
  await confirmDialog()
  await waitFor(async () => (await rowNamed('alias.md')) === undefined, { ...LONG_WAIT, what: 'the row of the link to go' })
  await assert.rejects(fs.lstat(path.join(downloads, 'alias.md')))
  assert.equal(await fs.readFile(path.join(downloads, 'real.md'), 'utf8'), '# real.md\n')
})

test("a row's path shows as its tooltip, but never over the row menu opened on it", { skip }, async () => {
  const env = sandbox.env
  // the real pointer, moved within the editor's window to the centre of what the selector names
  const pointAt = async (selector) => {
    await waitForStillPage(session())
    return session().executeScript(
      `const box = document.querySelector(arguments[0]).getBoundingClientRect();
       return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`,
      [selector],
    )
  }
  const pointer = (point, ...then) =>
    promisify(execFile)('xdotool', ['search', '--name', `^${EDITOR_TITLE}$`, 'mousemove', '--window', '%1', String(point.x), String(point.y), ...then], { env, timeout: 5000 })
  // the page's own tooltip, and any of the webview's (a window of its own)
  const pageTooltip = () => session().executeScript("return document.querySelector('.rowTooltip')?.textContent.trim() ?? null")
  const tooltips = async () => (await shownTooltips(env)).length + ((await pageTooltip()) === null ? 0 : 1)
  const row = await pointAt(await rowSelector('notes.md'))
  const away = await pointAt('.listButtons')

  // resting on the row shows its path
  const rested = Date.now()
  await pointer(row)
  await waitFor(async () => (await pageTooltip()) === path.join(sandbox.folders.launcher, 'notes.md'), { ...LONG_WAIT, what: "the row's tooltip" })
  const tooltipAfter = Date.now() - rested
  assert.equal(await tooltips(), 1)
  await pointer(away)
  await waitFor(async () => (await tooltips()) === 0, { ...LONG_WAIT, what: 'the tooltip to go' })

  // a right-click as the pointer arrives, and the pointer resting there: the menu, without the tooltip over it
  await pointer(row, 'click', '3')
  await waitForElement(session(), '.rowMenu', LONG_WAIT)
  await holdsFor(async () => (await tooltips()) === 0, 3 * tooltipAfter + 1000, { what: 'no tooltip over the open menu' })
  await clickElementWithText(session(), '.rowMenu .menuItem', '关闭')
})

test('delete and rename of a file outside the scope are refused with the reason, and keep file and row', { skip }, async () => {
  // other.md came from a later start and lies outside the Downloads folder
  const other = path.join(sandbox.folders.launcher, 'other.md')
  const notices = () =>
    session().executeScript("return Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)")
  const shown = (text) => waitFor(async () => (await notices()).some((notice) => notice.includes(text)), { ...LONG_WAIT, what: text })
  await menuItem('other.md', '从本地磁盘删除')
  await confirmDialog()
  await shown('文件不在编辑器可以删除文件的文件夹(下载文件夹)内')
  assert.ok(!(await notices()).some((text) => text.includes('系统找不到指定的文件')), JSON.stringify(await notices()))
  await fs.access(other)
  assert.ok(await rowNamed('other.md'))

  await menuItem('other.md', '重命名')
  const rename = await waitForElement(session(), '.renameInput')
  await session().call('POST', `/element/${rename}/value`, { text: '\uE003'.repeat(8) + 'moved\uE007' })
  await shown('文件不在编辑器可以重命名文件的文件夹(下载文件夹)内')
  await fs.access(other)
  assert.equal((await rowNamed('other.md')).FilePath, other)
  await pressKeysInWindow(EDITOR_TITLE, 'Escape', sandbox.env)
  await waitFor(async () => (await findElement(session(), '.renameInput')) === null, { ...LONG_WAIT, what: 'Escape to close the input' })
})

test('typed emphasis renders in place and the keys after it follow the caret; a code block holds its end marker', { skip }, async () => {
  const definition = '[ref]: https://example.invalid/'
  const markdown = `# marks\n\n\`\`\`js\nconst a = 1\n\`\`\`\n\nline with a [link][ref]\n\n${definition}\n`
  await fs.writeFile(path.join(sandbox.folders.launcher, 'marks.md'), markdown)
  const start = startPlain(sandbox, ['marks.md'])
  assert.deepEqual(await start.waitForExit(15_000), { code: 0, signal: null }, start.stderr)
  await waitForEditorText(session(), (text) => text.includes('line with'), 'the file with a code block')
  // the marker the component puts at the end of a highlighted code block is laid out within that block, not within
  // the whole editing area
  const holder = await waitFor(
    () => session().executeScript(`
      const marker = document.querySelector('#vditor .vditor-wysiwyg__preview > code + span');
      return marker && marker.offsetParent?.dataset.type;`),
    { ...LONG_WAIT, what: 'the code block to be highlighted' },
  )
  assert.equal(holder, 'code-block')

  // each key re-renders the paragraph with the reference definitions and puts the caret back: the closing "*" turns
  // the text into emphasis, and the keys after it land at the caret, in order, after the emphasis
  await session().executeScript(`
    const line = Array.from(document.querySelectorAll('#vditor .vditor-wysiwyg p')).find((p) => p.textContent.startsWith('line'));
    line.closest('[contenteditable]').focus();
    const range = document.createRange();
    range.selectNodeContents(line);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);`)
  await typeAtCaret(' *b* c', sandbox.env)
  const marks = await rowNamed('marks.md')
  const draft = await waitFor(async () => {
    const text = await storedDraft(session(), marks.FileID)
    return text?.includes(' c') && text
  }, { ...LONG_WAIT, what: 'the typed text to be reported' })
  assert.match(draft, /^line with a \[link\]\[ref\] \*b\* c$/m)
  assert.equal(draft.split(definition).length, 2, draft)
})

test('a task ticked right after the open, before code blocks are highlighted, and left at once stays a draft', { skip }, async () => {
  const blocks = Array.from({ length: 200 }, (_, index) => `\`\`\`js\nconst block${index} = ${index}\n\`\`\`\n`).join('\n')
  await fs.writeFile(path.join(sandbox.folders.launcher, 'tasks.md'), `- [ ] task\n\n${blocks}`)
  // the box is ticked in the first moment the filled document can be reached, and another row opened before the
  // component reports the change: leaving the row must record the tick
  await session().executeScript(`
    const [otherRow] = arguments;
    const area = document.querySelector('#vditor .vditor-wysiwyg pre.vditor-reset');
    const observer = new MutationObserver(() => {
      const box = area.querySelector('li input[type="checkbox"]');
      if (!box || !area.textContent.includes('block199')) return;
      observer.disconnect();
      window.__ticked = { waiting: area.querySelectorAll('.vditor-wysiwyg__preview[data-render="2"]').length };
      box.click();
      document.querySelector(otherRow).click();
    });
    observer.observe(area, { childList: true, subtree: true });`, [await rowSelector('notes.md')])
  const start = startPlain(sandbox, ['tasks.md'])
  assert.deepEqual(await start.waitForExit(15_000), { code: 0, signal: null }, start.stderr)
  const ticked = await waitFor(() => session().executeScript('return window.__ticked'), { ...LONG_WAIT, what: 'the box to be ticked' })
  assert.ok(ticked.waiting > 0, 'code blocks still waited for their highlighting')
  await waitFor(async () => (await currentRowName(session())) === 'notes.md', { ...LONG_WAIT, what: 'the other row to open' })
  const tasks = await rowNamed('tasks.md')
  assert.equal(tasks.NeedSave, true)
  assert.match((await storedDraft(session(), tasks.FileID)).split('\n')[0], /^[-*] \[[xX]\] task$/)
})
