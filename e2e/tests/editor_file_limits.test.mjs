// The editor's file commands against what a user's disk can hold besides plain files, and under a file-size limit:
// every call is answered at once, a refusal with a clear text, and nothing on disk changes.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { frameCall } from '../lib/bridge.mjs'
import { skipWithoutEditor, startEditor } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor
const LIMIT = 200_000

let editor
let folder

before(async () => {
  if (skip) return
  editor = await startEditor('editor-file-limits', {
    wrapper: ['prlimit', `--fsize=${LIMIT}`, '--'],
    prepare: async (sandbox) => {
      folder = path.join(sandbox.root, 'files')
      await fs.mkdir(folder)
    },
  })
})

after(async () => {
  await editor?.stop()
})

// A call made through the page's bridge, answered within a bound well short of a hang. A long text argument is
// made in the page from {repeat, times} and a long answer comes back as its length: texts past the limit cannot
// cross the driver's own channel to the page, which the limit binds as well.
async function answer(cmd, args, longText = null) {
  const started = Date.now()
  const inPage = longText ? { [longText.key]: `${JSON.stringify(longText.repeat)}.repeat(${longText.times})` } : {}
  const reply = await frameCall(editor.session, cmd, args, 15_000, { inPage, keepValueAs: '__limitsAnswer' })
  if (reply.ok) {
    reply.value = await editor.session.executeScript(
      `const value = window.__limitsAnswer
       window.__limitsAnswer = null
       return typeof value === 'string' && value.length > 1000 ? { length: value.length } : value`,
    )
  }
  return { ...reply, ms: Date.now() - started }
}

test('under a file-size limit a large file is read, and a save past the limit is refused leaving it whole', { skip }, async () => {
  const file = path.join(folder, 'large.md')
  const text = '# large\n' + 'x'.repeat(300_000 - 8)
  await fs.writeFile(file, text)
  const read = await answer('read_text_file_absolute', { path: file })
  assert.deepEqual({ ok: read.ok, value: read.value }, { ok: true, value: { length: text.length } })

  const saved = await answer('write_text_file_absolute', { path: file }, { key: 'content', repeat: '字', times: 120_000 })
  assert.deepEqual({ ok: saved.ok, error: saved.error }, { ok: false, error: 'File too large (os error 27)' })
  assert.equal(await fs.readFile(file, 'utf8'), text)
  assert.deepEqual(await fs.readdir(folder), ['large.md'])

  // a long text under the limit (in UTF-8 three bytes a character) crosses in pieces and is saved
  const fits = await answer('write_text_file_absolute', { path: file }, { key: 'content', repeat: '字', times: 60_000 })
  assert.equal(fits.ok, true, fits.error)
  assert.equal(await fs.readFile(file, 'utf8'), '字'.repeat(60_000))
})

test('a named pipe, a link to a device and a folder named like a document are refused at once', { skip }, async () => {
  execFileSync('mkfifo', [path.join(folder, 'pipe.md')])
  await fs.symlink('/dev/zero', path.join(folder, 'zero.md'))
  await fs.mkdir(path.join(folder, 'x.md'))
  const cases = [
    ['pipe.md', `not a regular file: ${path.join(folder, 'pipe.md')} is a named pipe`],
    ['zero.md', `not a regular file: ${path.join(folder, 'zero.md')} is a device`],
    ['x.md', 'Is a directory (os error 21)'],
  ]
  for (const [name, error] of cases) {
    const file = path.join(folder, name)
    const read = await answer('read_text_file_absolute', { path: file })
    assert.deepEqual({ ok: read.ok, error: read.error }, { ok: false, error }, `reading ${name}`)
    const saved = await answer('write_text_file_absolute', { path: file, content: 'text' })
    assert.equal(saved.ok, false, `saving ${name}`)
  }
  // the program still answers: no thread was left waiting on the pipe
  assert.equal((await answer('path_exists', { path: path.join(folder, 'pipe.md') })).value, true)
  assert.deepEqual((await fs.readdir(path.join(folder, 'x.md'))), [])
})
