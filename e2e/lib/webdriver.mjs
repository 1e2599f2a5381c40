// Plain WebDriver over HTTP (Node's fetch), every call with a time-out.
import { spawn } from 'node:child_process'
import { freePort, waitFor } from './wait.mjs'

const CALL_TIMEOUT_MS = 30_000

export class WebDriverError extends Error {}

async function request(base, method, path, body, timeoutMs = CALL_TIMEOUT_MS) {
  let response
  let text
  try {
    response = await fetch(base + path, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    })
    text = await response.text()
  } catch (error) {
    if (error.name === 'TimeoutError') throw new WebDriverError(`${method} ${path}: no answer within ${timeoutMs} ms`)
    throw new WebDriverError(`${method} ${path}: ${error.message}`)
  }
  let parsed = null
  try {
    parsed = JSON.parse(text)
  } catch {
    throw new WebDriverError(`${method} ${path}: HTTP ${response.status}: ${text.slice(0, 300)}`)
  }
  if (!response.ok) {
    const value = parsed.value || {}
    throw new WebDriverError(`${method} ${path}: ${value.error || response.status}: ${value.message || text}`)
  }
  return parsed.value
}

// A WebKitWebDriver attached to a program that was started with --automation and WEBKIT_INSPECTOR_SERVER.
export class Driver {
  static async attach(inspectorAddress, { env = process.env } = {}) {
    const port = await freePort()
    const child = spawn('WebKitWebDriver', [`--port=${port}`, `--target=${inspectorAddress}`], {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    let stderr = ''
    child.stderr.on('data', (chunk) => (stderr += chunk))
    const driver = new Driver(child, `http://127.0.0.1:${port}`)
    await waitFor(
      async () => {
        if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${stderr}`)
        try {
          await request(driver.base, 'GET', '/status', undefined, 2000)
          return true
        } catch {
          return false
        }
      },
      { timeoutMs: 15_000, what: 'WebKitWebDriver to listen' },
    )
    return driver
  }

  constructor(child, base) {
    this.child = child
    this.base = base
  }

  async newSession() {
    const value = await request(this.base, 'POST', '/session', { capabilities: { alwaysMatch: {} } }, 60_000)
    return new Session(this.base, value.sessionId)
  }

  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return
    this.child.kill('SIGTERM')
    await new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.child.kill('SIGKILL')
        resolve()
      }, 5000)
      this.child.once('exit', () => {
        clearTimeout(timer)
        resolve()
      })
    })
  }
}

export class Session {
  constructor(base, id) {
    this.base = base
    this.id = id
  }

  call(method, path, body, timeoutMs) {
    return request(this.base, method, `/session/${this.id}${path}`, body, timeoutMs)
  }

  executeScript(script, args = []) {
    return this.call('POST', '/execute/sync', { script, args })
  }

  // The script's last argument is the callback that ends it.
  executeAsyncScript(script, args = [], timeoutMs = CALL_TIMEOUT_MS) {
    return this.call('POST', '/execute/async', { script, args }, timeoutMs + 5000)
  }

  setScriptTimeout(ms) {
    return this.call('POST', '/timeouts', { script: ms })
  }

  windowRect() {
    return this.call('GET', '/window/rect')
  }

  windowHandle() {
    return this.call('GET', '/window')
  }

  windowHandles() {
    return this.call('GET', '/window/handles')
  }

  switchToWindow(handle) {
    return this.call('POST', '/window', { handle })
  }

  title() {
    return this.call('GET', '/title')
  }

  url() {
    return this.call('GET', '/url')
  }

  navigate(url) {
    return this.call('POST', '/url', { url })
  }

  // PNG bytes of the current window.
  async screenshot() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64')
  }

  async end() {
    try {
      await this.call('DELETE', '', undefined, 10_000)
    } catch {
      // the program may have ended already
    }
  }
}

// WebDriver key codes of the keys the tests press.
export const Keys = { F5: '\uE035', CONTROL: '\uE009', SHIFT: '\uE008' }

// Presses the keys together (in order) and releases them (in reverse order).
Session.prototype.pressKeys = function pressKeys(...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }))
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }))
  return this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }] })
}
