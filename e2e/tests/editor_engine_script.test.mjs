// The component's converter script (3.8 MB) is loaded once while the editor shows small documents; the converter
// threads, which load it again, start with the first document large enough to be converted in pieces. The program's
// trace lists every file its pages ask for.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { startPlain } from '../lib/program.mjs'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, SHOWN_AREA, skipWithoutEditor, startEditor, storedDraft, storedList, typeAtEnd, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor
process.env.LARKSPUR_TRACE = '1'

const LARGE_LAST_LINE = 'The last line of the large document.'

let editor

before(async () => {
  if (skip) return
  editor = await startEditor('editor-engine-script', {
    windowManager: true,
    args: ['small.md'],
    prepare: async (sandbox) => {
      await fs.writeFile(path.join(sandbox.folders.launcher, 'small.md'), '# Small\n\nA short note.\n')
      const section = (index) => `## Section ${index}\n\nSome text of section ${index}.\n\n`
      const large = Array.from({ length: 2_000 }, (_, index) => section(index)).join('') + `${LARGE_LAST_LINE}\n`
      await fs.writeFile(path.join(sandbox.folders.launcher, 'large.md'), large)
    },
  })
})

after(async () => {
  await editor?.stop()
})

const scriptLoads = () => editor.program.stderr.split('\n').filter((line) => / file request \S+\/dist\/js\/lute\/lute\.min\.js/.test(line)).length

test('a small document loads the converter script once; a large one starts the threads that load it again', { skip }, async () => {
  const session = editor.session
  await waitForEditorText(session, (text) => text.includes('A short note.'), 'the small document')
  // an edit reported after the component's pause: well after the threads used to start
  await typeAtEnd(session, ' More.', editor.sandbox.env)
  const [row] = await storedList(session)
  await waitFor(async () => (await storedDraft(session, row.FileID))?.includes('More.'), { ...LONG_WAIT, what: 'the draft of the edit' })
  assert.equal(scriptLoads(), 1)

  // a later start hands the large document over to this one
  const later = startPlain(editor.sandbox, ['large.md'])
  await later.waitForExit(30_000)
  await waitFor(
    () => session.executeScript(`return (${SHOWN_AREA})?.lastElementChild?.textContent.includes(arguments[0]) ?? false`, [LARGE_LAST_LINE]),
    { ...LONG_WAIT, timeoutMs: 60_000, what: 'the large document to show' },
  )
  await waitFor(() => scriptLoads() === 2, { ...LONG_WAIT, what: 'the converter threads to load the script' })
})
