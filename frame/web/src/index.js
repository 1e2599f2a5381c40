// The page side of the frame: command calls, events and window handles (bridge.js), HTTP requests (http.js) and
// the desktop facilities (facilities.js).
import { currentWindowLabel, invoke, listenScoped, onceScoped } from './bridge.js'
import { WINDOW_CREATED, WINDOW_ERROR } from './protocol.js'

export { bridgeClient, emit, invoke, listen, once } from './bridge.js'

// Told to a window's page when the system asks the window to close (Alt+F4, the window manager) or the program to
// end (a signal), if the page listens: the window stays until the page closes it (a few seconds at most).
export { CLOSE_REQUESTED as CLOSE_REQUESTED_EVENT } from './protocol.js'

const LOCAL_EVENTS = new Set([WINDOW_CREATED, WINDOW_ERROR])

export class WebviewWindow {
  // With options (the fifteen fields of WindowOptions) the frame is asked to create the window; the handle then
  // raises "frame://created" or "frame://error" (payload: the error text) on itself.
  constructor(label, options) {
    this.label = label
    this._localHandlers = new Map()
    if (options !== undefined) {
      invoke('plugin:webview|create_webview_window', { options: { ...options, label } }).then(
        () => this._raise(WINDOW_CREATED, null),
        (error) => this._raise(WINDOW_ERROR, error),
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

  // Window-scoped events: WINDOW_CREATED, WINDOW_ERROR, and those the frame raises for the window (protocol.js).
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
