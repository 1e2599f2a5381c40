// The module the frame has every web process load (frame/src/gtk/web_process): written into the program's data
// folder at start, rewritten when it differs, loaded by the page's web process, and its setting in effect there; a
// folder that cannot take it or that is not the user's own leaves the program running as before, without it, and
// nothing outside the folder is touched. The launcher, whose pages need no such setting, does without it.
import { afterEach, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { DEFAULT_BINARY } from '../lib/program.mjs'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { frameCall } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { pageProcess } from '../lib/web_process.mjs'

const binary = process.env.FRAME_TINY_BINARY
const IDENTIFIER = 'org.example.frametiny'

// Each test's program, in a sandbox of its own that the test prepares before it starts the program.
let run
let sandbox

afterEach(async () => {
  await run?.stop()
  run = null
})

async function sandboxFor(name, options = {}) {
  run = await startDrivenProgram({ name, ...options, start: false })
  sandbox = run.sandbox
}

function moduleFolder() {
  return path.join(sandbox.folders.data, IDENTIFIER, 'web-process')
}

// The files of the module folder (or another folder) the page's web process has mapped.
async function mappedModules(folder = moduleFolder()) {
  const pid = await waitFor(() => pageProcess(run.program.child.pid), { timeoutMs: 10_000, what: 'the web process' })
  const maps = await fs.readFile(`/proc/${pid}/maps`, 'utf8')
  return [...new Set(maps.split('\n').map((line) => line.split(/\s+/)[5]).filter((file) => file?.startsWith(folder) && file.endsWith('.so')))]
}

async function pageAnswers() {
  const echoed = await frameCall(run.session, 'echo', { text: 'still here', flag: false, record: {}, list: [] })
  assert.equal(echoed.value?.text, 'still here')
}

test('the page\'s web process loads the module written into the data folder, and a changed copy is written again', async () => {
  await sandboxFor('web-process-module', { binary })
  await run.start()
  const module = path.join(moduleFolder(), 'allocator_tuning.so')
  assert.deepEqual(await mappedModules(), [module])
  assert.deepEqual(await fs.readdir(moduleFolder()), ['allocator_tuning.so'])
  const written = await fs.readFile(module)
  assert.equal(written.subarray(0, 4).toString('latin1'), '\x7fELF')
  await pageAnswers()
  await run.end()

  // a damaged module (here: cut short) would fail to load; the next start puts the whole one back. Any other
  // module in the folder (one an older version left) would be loaded too: it goes
  await fs.writeFile(module, written.subarray(0, 100))
  await fs.writeFile(path.join(moduleFolder(), 'older.so'), written)
  await run.start()
  assert.deepEqual(await mappedModules(), [module])
  assert.deepEqual(await fs.readFile(module), written)
  assert.deepEqual(await fs.readdir(moduleFolder()), ['allocator_tuning.so'])
  await pageAnswers()
})

test('with LARKSPUR_TRACE the web process reports that freed memory is now kept for 10 s', async () => {
  await sandboxFor('web-process-module-effect', { binary })
  sandbox.env.LARKSPUR_TRACE = '1'
  await run.start()
  await pageAnswers()
  await waitFor(() => run.program.stderr.includes('larkspur-trace web process: freed memory is kept for 10000000000 ns'), {
    timeoutMs: 10_000,
    what: `the web process's report of the setting in ${run.program.stderr}`,
  })
})

// What another user could do to the module's folder: make it a link (whose target's modules would be loaded, and
// its other modules deleted), open it to everyone, or own it. The program starts without the module each time.
const untrusted = [
  {
    name: 'a link to another folder',
    why: 'is a link or not a folder',
    prepare: async () => {
      const elsewhere = path.join(sandbox.root, 'elsewhere')
      await fs.mkdir(elsewhere)
      await fs.writeFile(path.join(elsewhere, 'victim.so'), 'kept')
      await fs.symlink(elsewhere, moduleFolder())
      return async () => assert.deepEqual(await fs.readdir(elsewhere), ['victim.so'])
    },
  },
  {
    name: 'a folder others may write',
    why: 'other users may write',
    prepare: async () => {
      await fs.mkdir(moduleFolder())
      await fs.writeFile(path.join(moduleFolder(), 'planted.so'), 'not ours')
      await fs.chmod(moduleFolder(), 0o777)
      return async () => assert.deepEqual(await fs.readdir(moduleFolder()), ['planted.so'])
    },
  },
  {
    name: 'a folder of another user',
    why: 'belongs to user 65534',
    root: true,
    prepare: async () => {
      await fs.mkdir(moduleFolder(), { mode: 0o755 })
      await fs.chown(moduleFolder(), 65534, 65534)
      return async () => assert.deepEqual(await fs.readdir(moduleFolder()), [])
    },
  },
]

for (const { name, why, root, prepare } of untrusted) {
  const skip = root && process.getuid() !== 0 ? 'giving a folder to another user needs root' : false
  test(`the module is not loaded from ${name}, and the trace says why`, { skip }, async () => {
    await sandboxFor('web-process-module-untrusted', { binary })
    sandbox.env.LARKSPUR_TRACE = '1'
    await fs.mkdir(path.dirname(moduleFolder()), { recursive: true })
    const untouched = await prepare()
    await run.start()
    await pageAnswers()
    assert.deepEqual(await mappedModules(sandbox.root), [])
    assert.match(run.program.stderr, new RegExp(`web process module not loaded: .*${why}`))
    await untouched()
  })
}

test('the launcher does without the module', { skip: DEFAULT_BINARY ? false : 'LARKSPUR_BINARY is not set' }, async () => {
  await sandboxFor('wpm-launcher')
  await run.start()
  assert.deepEqual(await mappedModules(sandbox.root), [])
  const folders = await fs.readdir(sandbox.folders.data, { recursive: true })
  assert.deepEqual(folders.filter((name) => name.includes('web-process')), [])
})

test('a data folder that cannot take the module leaves the program working without it', async () => {
  await sandboxFor('web-process-module-blocked', { binary })
  // a file where the module's folder should be: neither the folder nor the module can be made
  await fs.mkdir(path.dirname(moduleFolder()), { recursive: true })
  await fs.writeFile(moduleFolder(), 'not a folder')
  await run.start()
  await pageAnswers()
  assert.deepEqual(await mappedModules(), [])
  assert.equal(await fs.readFile(moduleFolder(), 'utf8'), 'not a folder')
})
