// Downloads that remote pages start, in the real API tester: an answer names a "picture" that is an attacker's
// page framing two answers sent as attachments (one named like a file the user keeps in the Downloads folder).
// Neither 打开 on its picture card nor 新窗口打开 of the page writes or removes a file.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { clickElement, clickElementWithText } from '../lib/elements.mjs'
import { startHostileServer } from '../lib/hostile_server.mjs'
import { waitFor } from '../lib/wait.mjs'
import { openResponseTab, PAGE_WAIT, send, setUrl, skipWithoutTester, startTester } from '../lib/apitest_page.mjs'
import { attachmentPages, folderContents, refusedDownloads } from '../lib/downloads.mjs'

const skip = skipWithoutTester
const NAMES = ['report.txt', 'dropped.txt']

let tester
let server
let homeBefore

before(async () => {
  if (skip) return
  server = await startHostileServer({
    pages: {
      ...attachmentPages(NAMES, '/pic.png'),
      '/api': (origin) => ({ headers: { 'content-type': 'application/json' }, body: JSON.stringify({ avatar: `${origin}/pic.png` }) }),
    },
  })
  tester = await startTester('apitest-downloads', {
    prepare: async (sandbox) => {
      sandbox.env.LARKSPUR_TRACE = '1' // the frame traces each download it refuses
      await fs.mkdir(path.join(sandbox.folders.home, 'Downloads'))
      await fs.writeFile(path.join(sandbox.folders.home, 'Downloads', 'report.txt'), 'the user\'s report\n')
      await fs.writeFile(path.join(sandbox.folders.home, 'victim.txt'), 'the user\'s own\n')
      homeBefore = await folderContents(sandbox.folders.home)
    },
  })
})

after(async () => {
  await tester?.stop()
  await server?.close()
})

const session = () => tester.session

// Runs open(), which opens one further window on the attacker's page, and waits until that window's page could
// have started its downloads: when the window shows the page as its document, until the frame has refused both
// attachments (or the files show one was saved); when it shows the address otherwise (as a picture), until the
// address was fetched, and then no attachment may have been asked for. Either way no file is written or removed.
async function assertOpeningDownloadsNothing(open, what) {
  const home = tester.sandbox.folders.home
  const main = await session().windowHandle()
  const handlesBefore = await session().windowHandles()
  const traced = tester.program.stderr.length
  const asked = server.requests.length
  await open()
  const opened = await waitFor(
    async () => (await session().windowHandles()).find((handle) => !handlesBefore.includes(handle)),
    { ...PAGE_WAIT, what: `${what}: a window to open` },
  )
  await session().switchToWindow(opened)
  const address = await waitFor(async () => {
    const href = await session().executeScript('return location.href')
    return href !== 'about:blank' && href
  }, { ...PAGE_WAIT, what: `${what}: the window's document` })
  await session().switchToWindow(main)
  if (address.startsWith(server.origin)) {
    const changed = async () => JSON.stringify(await folderContents(home)) !== JSON.stringify(homeBefore)
    await waitFor(
      async () => refusedDownloads(tester.program.stderr.slice(traced), server.origin, NAMES) || (await changed()),
      { ...PAGE_WAIT, what: `${what}: both attachments to be refused` },
    )
  } else {
    const since = () => server.requests.slice(asked)
    await waitFor(() => since().includes('GET /pic.png'), { ...PAGE_WAIT, what: `${what}: the picture's address fetched` })
    assert.ok(!since().includes('GET /report.txt'), `${what}: no attachment asked for`)
  }
  assert.deepEqual(await folderContents(home), homeBefore, `${what}: no file written or removed`)
}

test('a picture card\'s 打开 and the page\'s 新窗口打开 on an attacker\'s page download nothing', { skip }, async () => {
  await clickElement(session(), '#addApi', PAGE_WAIT)
  await setUrl(session(), `${server.origin}/api`)
  assert.match(await send(session()), /^200/)
  await openResponseTab(session(), '图片')
  await assertOpeningDownloadsNothing(
    () => clickElementWithText(session(), '.imageButtons .n-button', '打开', PAGE_WAIT),
    'the picture card\'s 打开',
  )

  await setUrl(session(), `${server.origin}/pic.png`)
  assert.match(await send(session()), /^200/)
  await openResponseTab(session(), '页面')
  await assertOpeningDownloadsNothing(() => clickElement(session(), '.previewWindowButton', PAGE_WAIT), '新窗口打开')
})
