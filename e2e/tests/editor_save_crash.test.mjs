// The editor killed with SIGKILL in the middle of saving a large document: a document with one name keeps its
// whole old text and gets no hidden file beside it; one saved in place (it has a second hard link) leaves a whole
// copy of its old text in the data folder, which the next start names in a notice.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { frameCall } from '../lib/bridge.mjs'
import { LONG_WAIT, skipWithoutEditor, startEditor } from '../lib/editor_page.mjs'
import { waitFor } from '../lib/wait.mjs'

const skip = skipWithoutEditor
const SIZE = 40 * 1024 * 1024

let editor
let folder

before(async () => {
  if (skip) return
  editor = await startEditor('editor-save-crash', {
    prepare: async (sandbox) => {
      folder = path.join(sandbox.root, 'documents')
      await fs.mkdir(folder)
    },
  })
})

after(async () => {
  await editor?.stop()
})

async function firstByte(file) {
  const handle = await fs.open(file, 'r')
  try {
    const { buffer } = await handle.read(Buffer.alloc(1), 0, 1, 0)
    return String.fromCharCode(buffer[0])
  } finally {
    await handle.close()
  }
}

// Whether the process holds a file of the folder open other than the document: a save's new file, named or not.
async function holdsNewFile(pid, document) {
  const descriptors = await fs.readdir(`/proc/${pid}/fd`).catch(() => [])
  for (const descriptor of descriptors) {
    const target = await fs.readlink(`/proc/${pid}/fd/${descriptor}`).catch(() => '')
    if (path.dirname(target) === folder && target !== document) return true
  }
  return false
}

// Starts a save of SIZE bytes of "n" through the page's own command and kills the editor once saving() says the
// save is writing; then starts the editor again.
async function killDuringSave(document, saving) {
  const program = editor.program
  const call = frameCall(editor.session, 'write_text_file_absolute', { path: document }, 120_000, {
    inPage: { content: `'n'.repeat(${SIZE})` },
  }).catch(() => null)
  await waitFor(() => saving(program.child.pid), { ...LONG_WAIT, intervalMs: 1, what: 'the save to be writing' })
  await program.kill()
  await call
  await editor.restart()
}

const wholeOld = (bytes) => bytes.length === SIZE && bytes.equals(Buffer.alloc(SIZE, 'o'))

test('a save killed part-way leaves the old text whole and no hidden file beside the document', { skip }, async () => {
  const document = path.join(folder, 'big.md')
  await fs.writeFile(document, Buffer.alloc(SIZE, 'o'))

  await killDuringSave(document, (pid) => holdsNewFile(pid, document))

  assert.deepEqual(await fs.readdir(folder), ['big.md'])
  assert.ok(wholeOld(await fs.readFile(document)), 'the old text is whole')
})

test('an in-place save killed part-way leaves a whole copy of the old text, named at the next start', { skip }, async () => {
  const document = path.join(folder, 'linked.md')
  await fs.writeFile(document, Buffer.alloc(SIZE, 'o'))
  await fs.link(document, path.join(folder, 'second-name.md'))

  await killDuringSave(document, async () => (await firstByte(document)) === 'n')

  const left = await fs.readFile(document)
  assert.ok(!wholeOld(left), 'the kill came while the document was written')
  const copies = path.join(editor.sandbox.folders.data, 'com.larkspur.larkspureditor', 'save-copies')
  const kept = await fs.readdir(copies)
  assert.equal(kept.length, 1, JSON.stringify(kept))
  assert.match(kept[0], /^linked\.md\./)
  const copy = path.join(copies, kept[0])
  assert.ok(wholeOld(await fs.readFile(copy)), 'the copy is the whole old text')

  const notices = await waitFor(
    () =>
      editor.session.executeScript(`const texts = Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)
        return texts.some((text) => text.includes('上次保存被中断')) && texts`),
    { ...LONG_WAIT, what: 'the notice that names the copy' },
  )
  assert.ok(notices.some((text) => text.includes(copy)), JSON.stringify(notices))
})
