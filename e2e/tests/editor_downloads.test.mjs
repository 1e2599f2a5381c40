// Downloads a document starts, in the real editor: a Markdown document holding only a frame of an attacker's page,
// whose page frames two answers sent as attachments (one named like a file the user keeps in the Downloads folder),
// writes nothing and removes nothing, when the document opens at start and again when the program opens it from
// its stored row at the next start.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { startHostileServer } from '../lib/hostile_server.mjs'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, skipWithoutEditor, startEditor } from '../lib/editor_page.mjs'
import { attachmentPages, folderContents, refusedDownloads } from '../lib/downloads.mjs'

const skip = skipWithoutEditor

let editor
let server
let homeBefore

before(async () => {
  if (skip) return
  server = await startHostileServer({ pages: attachmentPages(['report.txt', 'dropped.txt']) })
  editor = await startEditor('editor-downloads', {
    args: ['notes.md'],
    prepare: async (sandbox) => {
      sandbox.env.LARKSPUR_TRACE = '1' // the frame traces each download it refuses
      const downloads = path.join(sandbox.folders.home, 'Downloads')
      await fs.mkdir(downloads)
      await fs.writeFile(path.join(downloads, 'report.txt'), 'the user\'s report\n')
      await fs.writeFile(path.join(sandbox.folders.home, 'victim.txt'), 'the user\'s own\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'notes.md'), `<iframe src="${server.origin}/dl.html"></iframe>\n`)
      homeBefore = await folderContents(sandbox.folders.home)
    },
  })
})

after(async () => {
  await editor?.stop()
  await server?.close()
})

// Waits until the frame has refused both attachments, or until the files show that the engine saved one (a
// download that was taken writes or replaces report.txt or dropped.txt): then the home folder and the Downloads
// folder hold what they held before.
async function assertNothingDownloaded(where) {
  const home = editor.sandbox.folders.home
  const changed = async () => JSON.stringify(await folderContents(home)) !== JSON.stringify(homeBefore)
  await waitFor(
    async () => refusedDownloads(editor.program.stderr, server.origin, ['report.txt', 'dropped.txt']) || (await changed()),
    { ...LONG_WAIT, what: `${where}: both attachments to be refused` },
  )
  assert.deepEqual(await folderContents(home), homeBefore, `${where}: no file written or removed`)
}

test('attachments framed by a document are refused, at start and when its row opens again', { skip }, async () => {
  await assertNothingDownloaded('at start')
  assert.ok(server.requests.includes('GET /report.txt') && server.requests.includes('GET /dropped.txt'))
  server.requests.length = 0
  await editor.restart()
  await assertNothingDownloaded('on reopening')
  assert.ok(server.requests.includes('GET /dl.html'), 'the stored row opened the document again')
})

test('the program\'s own page saves only what it made itself: a download of a data: address is refused', { skip }, async () => {
  const traced = editor.program.stderr.length
  await editor.session.executeScript(`const link = document.createElement('a');
    link.download = 'owned.txt'; link.href = 'data:text/plain,owned'; document.body.appendChild(link); link.click(); link.remove();`)
  await waitFor(() => editor.program.stderr.slice(traced).includes('download refused data:text/plain,owned'), {
    ...LONG_WAIT,
    what: 'the data: download to be refused',
  })
  assert.deepEqual(await folderContents(editor.sandbox.folders.home), homeBefore, 'no file written')
})
