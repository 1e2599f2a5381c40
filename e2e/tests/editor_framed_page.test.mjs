// A remote page that a document frames, in the real editor: it runs as a page of its own site, but it cannot move
// the editor's window, not even to another route of the program's own page (a change of the address's fragment
// alone, which the window cannot tell from the page's own routing).
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { HARMLESS_PICTURE, startHostileServer } from '../lib/hostile_server.mjs'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, skipWithoutEditor, startEditor, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

// Tries to move the window that frames it to the preview's route, then asks for a picture (whether or not the move
// was refused): once the server has that request, the move had its chance.
const MOVING_PAGE = `<!doctype html><script>
  try { top.location = 'larkspur://localhost/#/editorpreview' } catch (e) {}
  new Image().src = '/tried.png'
</script>`

let editor
let server

before(async () => {
  if (skip) return
  server = await startHostileServer({ pages: { '/moving.html': MOVING_PAGE, '/tried.png': () => HARMLESS_PICTURE } })
  editor = await startEditor('editor-framed-page', {
    args: ['framed.md'],
    prepare: (sandbox) =>
      fs.writeFile(path.join(sandbox.folders.launcher, 'framed.md'), `# Framed\n\n<iframe src="${server.origin}/moving.html"></iframe>\n\nThe end.\n`),
  })
})

after(async () => {
  await editor?.stop()
  await server?.close()
})

test("a framed remote page cannot move the editor's window to another route", { skip }, async () => {
  const session = editor.session
  await waitForEditorText(session, (text) => text.includes('The end.'), 'the document')
  const before = await session.executeScript('return location.href')
  await waitFor(() => server.requests.includes('GET /tried.png'), { ...LONG_WAIT, what: 'the framed page to try its move' })
  // the page's own request after it: a move the window took would have happened by then
  await session.executeScript('new Image().src = arguments[0]', [`${server.origin}/after.png`])
  await waitFor(() => server.requests.includes('GET /after.png'), { ...LONG_WAIT, what: "the page's own request" })
  assert.equal(await session.executeScript('return location.href'), before)
  await waitForEditorText(session, (text) => text.includes('The end.'), 'the document, still shown')
})
