// A test's driven program from start to end: its sandbox with what the test puts into it, a window manager when
// the test needs one, the program under WebDriver, and one stop() that ends them in order and removes the sandbox,
// whatever state the test left them in.
import { makeSandbox, startDriven, stopDriven } from './program.mjs'
import { startWindowManager } from './x11.mjs'

/**
 * Starts a program for a test. Resolves with the run: { sandbox, driven, session, program, start(), end(),
 * restart(), stop() }; a failed start cleans up before it throws.
 * - name: the sandbox's name; binary: the program to copy into it (default: $LARKSPUR_BINARY).
 * - makeSandbox(name): makes the sandbox in place of the plain one (the launcher's, with tools placed in it).
 * - prepare(sandbox): puts files, a recording browser, ... into the sandbox before anything starts.
 * - windowManager: starts openbox on the test's display first (minimize, raise and Alt+F4 need one).
 * - args, wrapper, cwd: the program's start, as startDriven takes them; start: false starts no program yet.
 * - ready(session): waits until the page can be worked, after every start.
 */
export async function startDrivenProgram({
  name,
  binary,
  makeSandbox: make = (sandboxName) => makeSandbox(sandboxName, binary ? { binary } : {}),
  prepare,
  windowManager = false,
  args,
  wrapper,
  cwd,
  start = true,
  ready,
}) {
  const run = new DrivenRun(await make(name), ready)
  try {
    if (prepare) await prepare(run.sandbox)
    if (windowManager) run.stopWindowManager = await startWindowManager(run.sandbox.env)
    if (start) await run.start({ args, wrapper, cwd })
  } catch (error) {
    await run.stop()
    throw error
  }
  return run
}

class DrivenRun {
  constructor(sandbox, ready) {
    this.sandbox = sandbox
    this.ready = ready
    // The program now driven: { program, driver, session }. A test that starts it in its own way sets it here,
    // so that stop() ends it.
    this.driven = null
    this.stopWindowManager = null
  }

  get session() {
    return this.driven.session
  }

  get program() {
    return this.driven.program
  }

  // Starts the program (again, once the one before has ended): startDriven's options, then the ready wait.
  async start(options = {}) {
    this.driven = await startDriven(this.sandbox, options)
    if (this.ready) await this.ready(this.driven.session)
    return this.driven
  }

  // Ends the program as stopDriven does (the session, the driver and the program if still running); the sandbox
  // and the window manager stay for a later start.
  async end() {
    await stopDriven(this.driven)
    this.driven = null
  }

  async restart(options = {}) {
    await this.end()
    return this.start(options)
  }

  async stop() {
    await this.end()
    if (this.stopWindowManager) await this.stopWindowManager()
    this.stopWindowManager = null
    await this.sandbox.remove()
  }
}
