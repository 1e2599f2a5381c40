// The page side of the frame: command calls, events and window handles.
//
// The page never talks to the native side directly. The frame's bridge runs in a script world of its own in the
// top frame of the program's own pages; the two worlds share only the document, so they talk through DOM events
// on `document` whose details are JSON texts (see README.md).

const CALL = 'frame:call'
const CALL_TEXT = 'frame:call-text'
const REPLY = 'frame:reply'
const REPLY_VALUE = 'frame:reply-value'
const EVENT = 'frame:event'
const WHO_AM_I = 'frame:whoami'
const LABEL = 'frame:label'

const pendingCalls = new Map()
const eventHandlers = new Map()
let nextCallId = 1
let nextHandlerId = 1
let wired = false

function parseDetail(event) {
  if (typeof event.detail !== 'string') return null
  try {
    return JSON.parse(event.detail)
  } catch {
    return null
  }
}

function wire() {
  if (wired || typeof document === 'undefined') return
  wired = true
  // A long text answer comes as it is, in the event just before its reply (valueFollows).
  let followingValue = null
  document.addEventListener(REPLY_VALUE, (event) => {
    followingValue = typeof event.detail === 'string' ? event.detail : null
  })
  document.addEventListener(REPLY, (event) => {
    const reply = parseDetail(event)
    const value = reply && reply.valueFollows ? followingValue : undefined
    followingValue = null
    if (!reply || !pendingCalls.has(reply.id)) return
    const { resolve, reject } = pendingCalls.get(reply.id)
    pendingCalls.delete(reply.id)
    if (reply.ok && reply.valueFollows) resolve(value)
    else if (reply.ok) resolve(reply.value === undefined ? null : reply.value)
    else reject(typeof reply.error === 'string' ? reply.error : String(reply.error))
  })
  document.addEventListener(EVENT, (event) => {
    const message = parseDetail(event)
    if (!message) return
    const handler = eventHandlers.get(message.handlerId)
    if (!handler) return
    handler({ event: message.event, payload: message.payload, windowLabel: message.windowLabel, id: message.handlerId })
  })
}

// Arguments that are texts this long (a whole document) travel as they are, not inside the call's JSON.
const LONG_TEXT = 64 * 1024

function longTextKeys(args) {
  if (!args || typeof args !== 'object' || Array.isArray(args)) return []
  return Object.keys(args).filter((key) => typeof args[key] === 'string' && args[key].length >= LONG_TEXT)
}

// Calls a program command ("show_main_window") or a framework operation ("plugin:window|minimize").
// Resolves with the answer; rejects with the error text, also when the arguments cannot be sent as JSON (a
// cycle, a BigInt) or the frame cannot read them. There is no time-out.
export function invoke(command, args = {}) {
  wire()
  return new Promise((resolve, reject) => {
    const id = nextCallId++
    const texts = longTextKeys(args)
    let detail
    try {
      if (texts.length === 0) {
        detail = JSON.stringify({ id, cmd: command, args })
      } else {
        const rest = { ...args }
        for (const key of texts) delete rest[key]
        detail = JSON.stringify({ id, cmd: command, args: rest, texts })
      }
    } catch (error) {
      reject(`the arguments of ${command} cannot be sent: ${error && error.message ? error.message : error}`)
      return
    }
    pendingCalls.set(id, { resolve, reject })
    // The long texts just before their call, in the order texts names them.
    for (const key of texts) document.dispatchEvent(new CustomEvent(CALL_TEXT, { detail: args[key] }))
    document.dispatchEvent(new CustomEvent(CALL, { detail }))
  })
}

async function listenScoped(event, handler, scope) {
  wire()
  const handlerId = nextHandlerId++
  eventHandlers.set(handlerId, handler)
  try {
    await invoke('plugin:event|listen', { event, handlerId, ...scope })
  } catch (error) {
    eventHandlers.delete(handlerId)
    throw error
  }
  let listening = true
  return () => {
    if (!listening) return
    listening = false
    eventHandlers.delete(handlerId)
    invoke('plugin:event|unlisten', { event, handlerId }).catch(() => {})
  }
}

function onceScoped(event, handler, scope) {
  let unlisten = null
  let done = false
  const promise = listenScoped(
    event,
    (message) => {
      if (done) return
      done = true
      if (unlisten) unlisten()
      else promise.then((stop) => stop())
      handler(message)
    },
    scope,
  )
  return promise.then((stop) => {
    unlisten = stop
    return stop
  })
}

// Listens to an event emitted to all windows. Resolves with the function that stops listening.
export function listen(event, handler) {
  return listenScoped(event, handler, {})
}

export function once(event, handler) {
  return onceScoped(event, handler, {})
}

// Emits an event with a JSON payload to every listener of every window of the program.
export async function emit(event, payload) {
  await invoke('plugin:event|emit', { event, payload: payload === undefined ? null : payload })
}

// The label of the window this page runs in, as the bridge tells it; null without a bridge.
function currentWindowLabel() {
  if (typeof document === 'undefined') return null
  let label = null
  const take = (event) => {
    if (typeof event.detail === 'string') label = event.detail
  }
  document.addEventListener(LABEL, take)
  document.dispatchEvent(new CustomEvent(WHO_AM_I))
  document.removeEventListener(LABEL, take)
  return label
}

const LOCAL_EVENTS = new Set(['frame://created', 'frame://error'])

export class WebviewWindow {
  // With options (the fifteen fields of WindowOptions) the frame is asked to create the window; the handle then
  // raises "frame://created" or "frame://error" (payload: the error text) on itself.
  constructor(label, options) {
    this.label = label
    this._localHandlers = new Map()
    if (options !== undefined) {
      invoke('plugin:webview|create_webview_window', { options: { ...options, label } }).then(
        () => this._raise('frame://created', null),
        (error) => this._raise('frame://error', error),
      )
    }
  }

  // A handle for an existing window; the label is not checked.
  static getByLabel(label) {
    return new WebviewWindow(label)
  }

  _raise(event, payload) {
    for (const handler of [...(this._localHandlers.get(event) || [])]) {
      handler({ event, payload, windowLabel: this.label })
    }
  }

  _scope() {
    return this.label == null ? { ownWindow: true } : { windowLabel: this.label }
  }

  // Window-scoped events: "frame://created", "frame://error", "frame://blur", "frame://focus".
  listen(event, handler) {
    if (LOCAL_EVENTS.has(event)) {
      if (!this._localHandlers.has(event)) this._localHandlers.set(event, new Set())
      this._localHandlers.get(event).add(handler)
      return Promise.resolve(() => this._localHandlers.get(event).delete(handler))
    }
    return listenScoped(event, handler, this._scope())
  }

  once(event, handler) {
    if (LOCAL_EVENTS.has(event)) {
      const wrapped = (message) => {
        this._localHandlers.get(event).delete(wrapped)
        handler(message)
      }
      return this.listen(event, wrapped)
    }
    return onceScoped(event, handler, this._scope())
  }

  _window(operation, args = {}) {
    return invoke(`plugin:window|${operation}`, { label: this.label, ...args })
  }

  show() {
    return this._window('show')
  }
  setFocus() {
    return this._window('set_focus')
  }
  isMinimized() {
    return this._window('is_minimized')
  }
  unminimize() {
    return this._window('unminimize')
  }
  minimize() {
    return this._window('minimize')
  }
  toggleMaximize() {
    return this._window('toggle_maximize')
  }
  close() {
    return this._window('close')
  }
  startDragging() {
    return this._window('start_dragging')
  }
  setAlwaysOnTop(flag) {
    return this._window('set_always_on_top', { value: Boolean(flag) })
  }
}

// The handle of the window this page runs in.
export function getCurrentWindow() {
  return new WebviewWindow(currentWindowLabel())
}

// Base folders by name ("AppData", "AppLocalData", "Home", "Temp", "Resource", ...).
export const path = {
  resolveDirectory(name) {
    return invoke('plugin:path|resolve_directory', { directory: name })
  },
}

export { httpFetch, HttpResponse } from './http.js'
export { fs, dialog, shell, clipboard, SeekMode } from './facilities.js'
