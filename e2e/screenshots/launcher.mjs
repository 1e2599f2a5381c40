// Screenshots of the launcher for review: the Tools page, the About box, a download in progress (connecting, then
// at half) and the update window. Run by hand under a virtual display; see README.md beside this file.
import fs from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { saveScreenshot } from '../lib/screenshot.mjs'
import { clickElement, waitForElement } from '../lib/elements.mjs'
import { cardState, startLauncher, waitForBadge } from '../lib/launcher_sandbox.mjs'
import { fakeProgram, startToolServer } from '../lib/tool_server.mjs'
import { waitFor } from '../lib/wait.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const repository = path.resolve(here, '..', '..')
const { values: options } = parseArgs({
  options: {
    binary: { type: 'string', default: process.env.LARKSPUR_BINARY || path.join(repository, 'build/launcher/native/larkspurtool') },
    out: { type: 'string', default: path.join(here, 'out') },
  },
})

const save = (session, name) => saveScreenshot(session, options.out, name)

async function main() {
  await fs.mkdir(options.out, { recursive: true })
  const server = await startToolServer({ 'larkspur_jsonformat.exe': fakeProgram(1024 * 1024) })
  let launcher
  try {
    launcher = await startLauncher('screenshots', {
      bundled: ['editor', 'apitest'],
      downloaded: ['jsonview'],
      binary: options.binary,
      // Drawn with compositing as on a desktop: backdrop blur shows, and the driver's screenshot of a page that has
      // stopped moving does not hang, as it does with compositing off.
      prepare: (sandbox) => delete sandbox.env.WEBKIT_DISABLE_COMPOSITING_MODE,
    })
    const { session } = launcher
    const mainHandle = await session.windowHandle()
    await waitForBadge(session, 'editor', '已内置')
    await waitForBadge(session, 'jsonview', '已下载')
    await save(session, 'tools-page')

    await clickElement(session, '#aboutEntry')
    await waitForElement(session, '.aboutBox')
    await save(session, 'about-box')
    await clickElement(session, '.aboutClose')
    await waitFor(async () => (await session.executeScript('return document.querySelector(".aboutBox")')) === null, {
      what: 'the About box to close',
    })

    await session.executeScript('localStorage.setItem("larkspur.downloadBase", arguments[0])', [server.base])
    server.hold(0)
    await clickElement(session, '[data-tool-id="jsonformat"]')
    await waitFor(async () => (await cardState(session, 'jsonformat')).progress === '连接中', { what: 'the progress row' })
    await save(session, 'download-connecting')
    server.hold(512 * 1024)
    await waitFor(async () => (await cardState(session, 'jsonformat')).progress === '50%', { what: '50 %' })
    await save(session, 'download-in-progress')
    server.release()
    await waitForBadge(session, 'jsonformat', '已下载', { timeoutMs: 20_000 })
    await save(session, 'download-finished')

    await clickElement(session, '#updateEntry')
    const updateHandle = await waitFor(async () => (await session.windowHandles()).find((handle) => handle !== mainHandle), {
      what: 'the update window',
    })
    await session.switchToWindow(updateHandle)
    await waitForElement(session, '#winclose2')
    await save(session, 'update-window')
  } finally {
    await launcher?.stop()
    await server.close()
  }
}

main().catch((error) => {
  console.error(error)
  process.exitCode = 1
})
