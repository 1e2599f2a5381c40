// The real program in a sandbox of its own: its own data, runtime and home folders and its own launcher folder
// (a copy of the executable), started with --automation so that WebKitWebDriver can attach to it.
import { spawn } from 'node:child_process'
import fs from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { Driver } from './webdriver.mjs'
import { freePort, waitFor } from './wait.mjs'

export const DEFAULT_BINARY = process.env.LARKSPUR_BINARY
// The API tester, for its own tests (makeSandbox(name, { binary: APITEST_BINARY })); unset when not configured.
export const APITEST_BINARY = process.env.LARKSPUR_APITEST_BINARY

export async function makeSandbox(name, { binary = DEFAULT_BINARY } = {}) {
  if (!binary) throw new Error('no program to start: LARKSPUR_BINARY (or LARKSPUR_APITEST_BINARY) is not set')
  const root = await fs.mkdtemp(path.join(os.tmpdir(), `larkspur-e2e-${name}-`))
  const folders = {
    data: path.join(root, 'data'),
    runtime: path.join(root, 'runtime'),
    home: path.join(root, 'home'),
    launcher: path.join(root, 'launcher'),
  }
  for (const folder of Object.values(folders)) await fs.mkdir(folder, { recursive: true, mode: 0o700 })
  await fs.chmod(folders.runtime, 0o700)
  const executable = path.join(folders.launcher, path.basename(binary))
  await fs.copyFile(binary, executable)
  await fs.chmod(executable, 0o755)
  const env = {
    ...process.env,
    XDG_DATA_HOME: folders.data,
    XDG_RUNTIME_DIR: folders.runtime,
    XDG_CONFIG_HOME: path.join(folders.home, '.config'),
    XDG_CACHE_HOME: path.join(folders.home, '.cache'),
    HOME: folders.home,
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  }
  delete env.LARKSPUR_DEV_SERVER
  return {
    root,
    folders,
    executable,
    env,
    // Web processes of a killed program may still write for a moment; removal retries and never throws, so that a
    // test's clean-up goes on to close its servers.
    remove: () => fs.rm(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }).catch(() => {}),
  }
}

export class Program {
  constructor(child) {
    this.child = child
    this.stdout = ''
    this.stderr = ''
    child.stdout.on('data', (chunk) => (this.stdout += chunk))
    child.stderr.on('data', (chunk) => (this.stderr += chunk))
    this.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })))
  }

  get running() {
    return this.child.exitCode === null && this.child.signalCode === null
  }

  async waitForExit(timeoutMs = 10_000) {
    let timer
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the program did not end within ${timeoutMs} ms`)), timeoutMs)
    })
    try {
      return await Promise.race([this.exited, timeout])
    } finally {
      clearTimeout(timer)
    }
  }

  async kill() {
    if (!this.running) return
    this.child.kill('SIGKILL')
    await this.exited
  }
}

// Starts the program as a user would (no automation): for second starts. `cwd`: its working folder (the launcher
// folder by default).
export function startPlain(sandbox, args = [], { cwd = sandbox.folders.launcher } = {}) {
  const child = spawn(sandbox.executable, args, { env: sandbox.env, cwd, stdio: ['ignore', 'pipe', 'pipe'] })
  return new Program(child)
}

// Starts the program drivable by WebDriver and attaches a session to its main window. `wrapper` is a command
// line that starts the program in its place, followed by the program and its arguments (["prlimit", ...]). `cwd`:
// its working folder (the launcher folder by default).
export async function startDriven(sandbox, { args = [], wrapper = [], cwd = sandbox.folders.launcher } = {}) {
  const inspectorPort = await freePort()
  const inspector = `127.0.0.1:${inspectorPort}`
  const commandLine = [...wrapper, sandbox.executable, '--automation', ...args]
  const child = spawn(commandLine[0], commandLine.slice(1), {
    env: { ...sandbox.env, WEBKIT_INSPECTOR_SERVER: inspector },
    cwd,
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  const program = new Program(child)
  // a program that ends during its start is not waited for: its exit and what it wrote say why
  const ended = program.exited.then(({ code, signal }) => {
    throw new Error(`the program ended during its start (code ${code}, signal ${signal})`)
  })
  const unlessEnded = (step) => Promise.race([step, ended])
  let driver = null
  try {
    await unlessEnded(
      waitFor(() => canConnect(inspectorPort), { timeoutMs: 20_000, what: 'the program to open its inspector port' }),
    )
    driver = await Driver.attach(inspector, { env: sandbox.env })
    const session = await unlessEnded(driver.newSession())
    await unlessEnded(
      waitFor(async () => (await session.executeScript('return document.readyState')) === 'complete', {
        timeoutMs: 20_000,
        what: 'the main page to load',
      }),
    )
    return { program, driver, session }
  } catch (error) {
    if (driver) await driver.stop()
    await program.kill()
    error.message += `\nprogram stderr:\n${program.stderr}`
    throw error
  }
}

// Ends a driven program: the session, the driver and, if still running, the program.
export async function stopDriven(driven) {
  if (!driven) return // start-up failed: startDriven cleaned up already
  const { program, driver, session } = driven
  if (session) await session.end()
  if (driver) await driver.stop()
  if (program) {
    try {
      await program.waitForExit(5000)
    } catch {
      await program.kill()
    }
  }
}

async function canConnect(port) {
  const net = await import('node:net')
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1')
    socket.once('connect', () => {
      socket.destroy()
      resolve(true)
    })
    socket.once('error', () => resolve(false))
  })
}
