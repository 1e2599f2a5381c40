// The API tester's cookie file when something other than a file of its own is at its name: the start fails at once
// with a text that names the file (a named pipe is never waited on, a link never followed), and nothing it points
// at is touched; a folder put at its name while the tester runs is told in a notice.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs/promises'
import http from 'node:http'
import path from 'node:path'
import { APITEST_BINARY, makeSandbox, startPlain } from '../lib/program.mjs'
import { PAGE_WAIT, send, setUrl, startTester } from '../lib/apitest_page.mjs'
import { waitFor } from '../lib/wait.mjs'

const skip = APITEST_BINARY ? false : 'the API tester is not configured (LARKSPUR_APITEST_BINARY)'

const cases = [
  { name: 'a named pipe', make: (file) => execFileSync('mkfifo', [file]), why: 'is a named pipe' },
  { name: 'a folder', make: (file) => fs.mkdir(file), why: 'Is a directory' },
  {
    name: 'a link to another file',
    make: async (file, sandbox) => {
      const other = path.join(sandbox.root, 'other.txt')
      await fs.writeFile(other, "someone's text", { mode: 0o644 })
      await fs.symlink(other, file)
    },
    why: 'Too many levels of symbolic links',
  },
]

for (const { name, make, why } of cases) {
  test(`a cookie file that is ${name} ends the start with a message`, { skip }, async () => {
    const sandbox = await makeSandbox('cookie-file', { binary: APITEST_BINARY })
    try {
      const folder = path.join(sandbox.folders.data, 'com.larkspur.apitest')
      await fs.mkdir(folder, { recursive: true })
      const file = path.join(folder, '.cookies')
      await make(file, sandbox)
      const program = startPlain(sandbox)
      const ended = await program.waitForExit(20_000).catch(async (error) => {
        await program.kill()
        throw error
      })
      assert.notEqual(ended.code, 0)
      assert.match(program.stderr, new RegExp(`error while running LarkspurApiTest.*cannot open the cookie file ${file}: .*${why}`))
      const other = path.join(sandbox.root, 'other.txt')
      if (name.includes('link')) {
        assert.equal(await fs.readFile(other, 'utf8'), "someone's text")
        assert.equal((await fs.stat(other)).mode & 0o777, 0o644)
      }
    } finally {
      await sandbox.remove()
    }
  })
}

test('a folder put at the cookie file\'s name while the tester runs is told in a notice when cookies come', { skip }, async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/plain', 'set-cookie': 'id=7; Max-Age=3600; Path=/' })
    response.end('cookie set')
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  let tester
  try {
    tester = await startTester('cookie-file-taken')
    const file = path.join(tester.sandbox.folders.data, 'com.larkspur.apitest', '.cookies')
    await fs.rm(file)
    await fs.mkdir(file)

    await setUrl(tester.session, `http://127.0.0.1:${server.address().port}/set`)
    assert.match(await send(tester.session), /200/)
    const notices = await waitFor(
      () =>
        tester.session.executeScript(`const texts = Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)
          return texts.some((text) => text.includes('Cookie无法保存')) && texts`),
      { ...PAGE_WAIT, what: 'the notice that the cookies were not saved' },
    )
    assert.ok(notices.some((text) => text.includes('Is a directory (os error 21)')), JSON.stringify(notices))
  } finally {
    await tester?.stop()
    server.close()
    server.closeAllConnections()
  }
})
