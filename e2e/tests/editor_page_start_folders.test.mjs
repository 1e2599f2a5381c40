// Which file a start of the real editor opens: starts from two folders that hold files of one name, a later start
// with a path relative to its own folder, two names that differ only in letter case, names and folders holding "|"
// and a name that is not UTF-8, and a later start that comes while the first is still loading its page.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { Program, startPlain } from '../lib/program.mjs'
import { clickElement, clickElementWithText } from '../lib/elements.mjs'
import { pressKeysInWindow } from '../lib/x11.mjs'
import { sleep, waitFor } from '../lib/wait.mjs'
import {
  EDITOR_TITLE,
  LONG_WAIT,
  currentRowName,
  exitProgram,
  skipWithoutEditor,
  startEditor,
  storedDraft,
  storedList,
  typeAtEnd,
  waitForEditorText,
} from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

let sandbox
let editor
let folderA
let folderB

before(async () => {
  if (skip) return
  // each test starts the editor from the folder it needs
  editor = await startEditor('ed-starts', {
    windowManager: true,
    start: false,
    prepare: async (sandbox) => {
      folderA = path.join(sandbox.root, 'A')
      folderB = path.join(sandbox.root, 'B')
      for (const folder of [folderA, folderB, path.join(folderB, 'docs')]) await fs.mkdir(folder, { recursive: true })
      await fs.writeFile(path.join(folderA, 'readme.md'), '# readme of A\n')
      await fs.writeFile(path.join(folderB, 'readme.md'), '# readme of B\n')
      await fs.writeFile(path.join(folderB, 'same.md'), '# same in B\n')
      await fs.writeFile(path.join(folderB, 'docs', 'same.md'), '# same in docs\n')
      await fs.writeFile(path.join(folderB, 'docs', 'Notes.md'), '# capital Notes\n')
      await fs.writeFile(path.join(folderB, 'docs', 'notes.md'), '# small notes\n')
      // "|" in a folder and in a name, each beside the file an older hand-over split it into
      for (const folder of [path.join(folderB, 'proj|2024'), path.join(folderB, 'proj')]) await fs.mkdir(folder)
      await fs.writeFile(path.join(folderB, 'proj|2024', 'bar.md'), '# bar in the folder with a bar\n')
      await fs.writeFile(path.join(folderB, 'proj', 'bar.md'), '# bar in the folder cut at the bar\n')
      await fs.writeFile(path.join(folderB, 'a|b.md'), '# the name with a bar\n')
      await fs.writeFile(path.join(folderB, 'b.md'), '# the name cut at the bar\n')
      await fs.writeFile(Buffer.concat([Buffer.from(folderB + '/'), Buffer.from([0xff]), Buffer.from('.md')]), '# not utf-8\n')
    },
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
})

const session = () => editor.session
const paths = async () => (await storedList(session())).map((row) => row.FilePath)

async function laterStart(args, cwd) {
  const start = startPlain(sandbox, args, { cwd })
  assert.deepEqual(await start.waitForExit(15_000), { code: 0, signal: null }, start.stderr)
}

test('a draft of readme.md from folder A never reaches readme.md of folder B', { skip }, async () => {
  await editor.start({ args: ['readme.md'], cwd: folderA })
  await waitForEditorText(session(), (text) => text.includes('readme of A'), "A's readme")
  await typeAtEnd(session(), ' typed in A', sandbox.env)
  await waitFor(async () => {
    const [row] = await storedList(session())
    return row?.NeedSave === true && /typed in A/.test(await storedDraft(session(), row.FileID))
  }, { ...LONG_WAIT, what: "the draft of A's readme" })
  await exitProgram(editor.driven)

  await editor.start({ args: ['readme.md'], cwd: folderB })
  await waitForEditorText(session(), (text) => text.includes('readme of B'), "B's readme in its own row")
  assert.deepEqual(await paths(), [path.join(folderA, 'readme.md'), path.join(folderB, 'readme.md')])
  assert.equal((await storedList(session()))[1].NeedSave, undefined)
  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+s', sandbox.env)

  // the draft stays with A's row; saving it there writes A's file only
  const rowOfA = (await storedList(session()))[0]
  assert.equal(rowOfA.NeedSave, true)
  await clickElement(session(), `.fileRow[data-file-id="${rowOfA.FileID}"]`)
  await waitForEditorText(session(), (text) => text.includes('typed in A'), "A's draft")
  await pressKeysInWindow(EDITOR_TITLE, 'ctrl+s', sandbox.env)
  await waitFor(async () => /typed in A/.test(await fs.readFile(path.join(folderA, 'readme.md'), 'utf8')), {
    ...LONG_WAIT,
    what: "Ctrl+S to write A's file",
  })
  assert.equal(await fs.readFile(path.join(folderB, 'readme.md'), 'utf8'), '# readme of B\n')
})

test("a later start's relative path counts in its own folder, where only it holds the file", { skip }, async () => {
  await laterStart(['same.md'], path.join(folderB, 'docs'))
  await waitForEditorText(session(), (text) => text.includes('same in docs'), 'docs/same.md')
  assert.equal((await paths()).at(-1), path.join(folderB, 'docs', 'same.md'))

  await laterStart(['../docs/./same.md'], path.join(folderB, 'docs'))
  await waitFor(async () => (await paths()).length === 3 && (await currentRowName(session())) === 'same.md', {
    ...LONG_WAIT,
    what: 'another spelling of the file to open its row',
  })
})

test('two names that differ only in letter case are two rows with their own texts', { skip }, async () => {
  const docs = path.join(folderB, 'docs')
  await laterStart(['Notes.md'], docs)
  await waitForEditorText(session(), (text) => text.includes('capital Notes'), 'Notes.md')
  await laterStart(['notes.md'], docs)
  await waitForEditorText(session(), (text) => text.includes('small notes'), 'notes.md')
  assert.deepEqual((await paths()).slice(-2), [path.join(docs, 'Notes.md'), path.join(docs, 'notes.md')])
  await clickElementWithText(session(), '.fileName', 'Notes.md')
  await waitForEditorText(session(), (text) => text.includes('capital Notes'), 'Notes.md again')
})

test('a later start carries "|" in its folder and its file name exactly', { skip }, async () => {
  await laterStart(['bar.md'], path.join(folderB, 'proj|2024'))
  await waitForEditorText(session(), (text) => text.includes('bar in the folder with a bar'), 'proj|2024/bar.md')
  assert.equal((await paths()).at(-1), path.join(folderB, 'proj|2024', 'bar.md'))
  await laterStart(['a|b.md'], folderB)
  await waitForEditorText(session(), (text) => text.includes('the name with a bar'), 'a|b.md')
  assert.equal((await paths()).at(-1), path.join(folderB, 'a|b.md'))
})

test('a later start naming a file whose name is not UTF-8 gets a notice', { skip }, async () => {
  const before = (await paths()).length
  // the name's byte 0xFF reaches the program as it is through the shell's printf
  const child = spawn('bash', ['-c', 'exec "$0" "$(printf "\\377.md")"', sandbox.executable], {
    env: sandbox.env,
    cwd: folderB,
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  const start = new Program(child)
  assert.deepEqual(await start.waitForExit(15_000), { code: 0, signal: null }, start.stderr)
  await waitFor(
    async () => (await session().executeScript("return Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)")).length > 0,
    { ...LONG_WAIT, what: 'a notice about the file' },
  )
  assert.equal((await paths()).length, before, 'no row for a file that cannot be named')
})

test('a later start 0.5 s after the first, before the page listens, still opens its file', { skip }, async () => {
  await exitProgram(editor.driven)
  await fs.rm(sandbox.folders.data, { recursive: true, force: true })
  await fs.mkdir(sandbox.folders.data, { recursive: true })
  const first = editor.start({ args: ['readme.md'], cwd: folderA })
  // 0.5 s later, once the first start holds the hand-over socket (a loaded machine may take longer to get there):
  // its page is not loaded yet
  const socket = path.join(sandbox.folders.runtime, 'larkspur', 'com.larkspur.larkspureditor.handover.sock')
  await Promise.all([
    sleep(500),
    waitFor(() => fs.access(socket).then(() => true, () => false), { ...LONG_WAIT, what: 'the first start to take the lock' }),
  ])
  const second = startPlain(sandbox, ['readme.md'], { cwd: folderB })
  await first
  assert.deepEqual(await second.waitForExit(15_000), { code: 0, signal: null }, second.stderr)
  await waitFor(async () => (await paths()).length === 2, { ...LONG_WAIT, what: 'both files to be listed' })
  assert.deepEqual(new Set(await paths()), new Set([path.join(folderA, 'readme.md'), path.join(folderB, 'readme.md')]))
})
