// A row's draft kept in a file of the editor's data folder, when something else than the editor's own draft is at
// that file's name: the row opens at once with a notice that names the file, and nothing the name points at is
// shown or written.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, editorText, exitProgram, skipWithoutEditor, startEditor, storedList } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

let editor
let canary

before(async () => {
  if (skip) return
  editor = await startEditor('editor-draft-files', {
    args: ['notes.md'],
    prepare: async (sandbox) => {
      canary = path.join(sandbox.root, 'canary.txt')
      await fs.writeFile(canary, 'the canary text\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'notes.md'), '# notes\n\nthe file itself\n')
    },
  })
})

after(async () => {
  await editor?.stop()
})

const cases = [
  { name: 'a link to another file', make: (file) => fs.symlink(canary, file), why: 'is a symbolic link' },
  {
    name: 'a sparse file of 300 MB',
    make: async (file) => {
      const handle = await fs.open(file, 'w')
      await handle.truncate(300 * 1024 * 1024)
      await handle.close()
    },
    why: 'more than the largest draft the editor writes',
  },
]

for (const { name, make, why } of cases) {
  test(`a draft file that is ${name} is refused at once with a notice that names it`, { skip }, async () => {
    const session = editor.session
    const row = await waitFor(async () => (await storedList(session)).find((entry) => entry.FileName === 'notes.md'), {
      ...LONG_WAIT,
      what: 'the row of notes.md',
    })
    // the row's draft is one kept in a file
    await session.executeScript(
      `const list = JSON.parse(localStorage.getItem('Larkspur_Editor_FileList'))
       for (const entry of list) if (entry.FileID === arguments[0]) Object.assign(entry, { NeedSave: true, DraftInFile: true })
       localStorage.setItem('Larkspur_Editor_FileList', JSON.stringify(list))`,
      [row.FileID],
    )
    const drafts = path.join(editor.sandbox.folders.data, 'com.larkspur.larkspureditor', 'drafts')
    await fs.mkdir(drafts, { recursive: true })
    const file = path.join(drafts, `${row.FileID}.md`)
    await fs.rm(file, { force: true })
    await make(file)

    await exitProgram(editor.driven)
    await editor.start()
    const notices = await waitFor(
      () =>
        editor.session.executeScript(`const texts = Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)
          return texts.some((text) => text.includes(arguments[0])) && texts`, [file]),
      { ...LONG_WAIT, what: 'the notice that names the draft file' },
    )
    assert.ok(notices.some((text) => text.includes(file) && text.includes(why)), JSON.stringify(notices))
    assert.doesNotMatch(await editorText(editor.session), /canary/)
    assert.equal(await fs.readFile(canary, 'utf8'), 'the canary text\n')
  })
}
