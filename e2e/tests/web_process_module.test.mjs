// The module the frame has every web process load (frame/src/gtk/web_process): written into the program's data
// folder at start, rewritten when it differs, loaded by the page's web process; a folder that cannot take it
// leaves the program running as before.
import { afterEach, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox, startDriven, stopDriven } from '../lib/program.mjs'
import { frameCall } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { pageProcess } from '../lib/web_process.mjs'

const binary = process.env.FRAME_TINY_BINARY
const IDENTIFIER = 'org.example.frametiny'

let sandbox
let driven

afterEach(async () => {
  await stopDriven(driven)
  driven = null
  await sandbox?.remove()
})

function moduleFolder() {
  return path.join(sandbox.folders.data, IDENTIFIER, 'web-process')
}

// The files of the module folder the page's web process has mapped.
async function mappedModules() {
  const pid = await waitFor(() => pageProcess(driven.program.child.pid), { timeoutMs: 10_000, what: 'the web process' })
  const maps = await fs.readFile(`/proc/${pid}/maps`, 'utf8')
  return [...new Set(maps.split('\n').map((line) => line.split(/\s+/)[5]).filter((file) => file?.startsWith(moduleFolder())))]
}

async function pageAnswers() {
  const echoed = await frameCall(driven.session, 'echo', { text: 'still here', flag: false, record: {}, list: [] })
  assert.equal(echoed.value?.text, 'still here')
}

test('the page\'s web process loads the module written into the data folder, and a changed copy is written again', async () => {
  sandbox = await makeSandbox('web-process-module', { binary })
  driven = await startDriven(sandbox)
  const module = path.join(moduleFolder(), 'allocator_tuning.so')
  assert.deepEqual(await mappedModules(), [module])
  assert.deepEqual(await fs.readdir(moduleFolder()), ['allocator_tuning.so'])
  const written = await fs.readFile(module)
  assert.equal(written.subarray(0, 4).toString('latin1'), '\x7fELF')
  await pageAnswers()
  await stopDriven(driven)

  // a damaged module (here: cut short) would fail to load; the next start puts the whole one back. Any other
  // module in the folder (one an older version left) would be loaded too: it goes
  await fs.writeFile(module, written.subarray(0, 100))
  await fs.writeFile(path.join(moduleFolder(), 'older.so'), written)
  driven = await startDriven(sandbox)
  assert.deepEqual(await mappedModules(), [module])
  assert.deepEqual(await fs.readFile(module), written)
  assert.deepEqual(await fs.readdir(moduleFolder()), ['allocator_tuning.so'])
  await pageAnswers()
})

test('a data folder that cannot take the module leaves the program working without it', async () => {
  sandbox = await makeSandbox('web-process-module-blocked', { binary })
  // a file where the module's folder should be: neither the folder nor the module can be made
  await fs.mkdir(path.dirname(moduleFolder()), { recursive: true })
  await fs.writeFile(moduleFolder(), 'not a folder')
  driven = await startDriven(sandbox)
  await pageAnswers()
  assert.deepEqual(await mappedModules(), [])
  assert.equal(await fs.readFile(moduleFolder(), 'utf8'), 'not a folder')
})
