// What the page benchmarks share: the tester started in a sandbox of its own beside a loopback server, with a new
// entry added, and everything taken down afterwards; and the median of a list.
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { clickElement } from '../../e2e/lib/elements.mjs'
import { PAGE_WAIT, startApiServer, startTester } from '../../e2e/lib/apitest_page.mjs'

// The tester of this checkout's build, unless LARKSPUR_APITEST_BINARY names another.
export const TESTER_BINARY =
  process.env.LARKSPUR_APITEST_BINARY ||
  path.join(path.dirname(fileURLToPath(import.meta.url)), '../../build/launcher/native/resources/tools/apitest/larkspur_apitest')

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

// Runs `work({ session, server, driven })` against the tester at `binary`, the server answering `routes`; a failure sets the
// exit code.
export async function runWithTester({ name, binary, routes }, work) {
  const server = await startApiServer(routes)
  let driven
  try {
    driven = await startTester(name, { binary })
    await clickElement(driven.session, '#addApi', PAGE_WAIT)
    await work({ session: driven.session, server, driven })
  } catch (error) {
    console.error(error)
    process.exitCode = 1
  } finally {
    await driven?.stop()
    await server.close()
  }
}
