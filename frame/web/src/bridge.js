// Calls and events through the frame's bridge, the page's half of the protocol (protocol.js).
//
// The page never talks to the native side directly. The frame's bridge runs in a script world of its own in the
// top frame of the program's own pages; the two worlds share only the document, so they talk through DOM events
// on `document` whose details are JSON texts (see README.md).
import { CALL, CALL_TEXT, EVENT, LABEL, LONG_TEXT, REPLY, REPLY_VALUE, WHO_AM_I } from './protocol.js'

function parseDetail(event) {
  if (typeof event.detail !== 'string') return null
  try {
    return JSON.parse(event.detail)
  } catch {
    return null
  }
}

function longTextKeys(args) {
  if (!args || typeof args !== 'object' || Array.isArray(args)) return []
  return Object.keys(args).filter((key) => typeof args[key] === 'string' && args[key].length >= LONG_TEXT)
}

// A client of the bridge in the page's document, with calls and listeners of its own. The page package has one;
// a second client in the same document (a test driver) keeps its replies and events apart with its own call ids
// (idPrefix + a number) and listener ids (from firstHandlerId).
export function bridgeClient({ idPrefix = '', firstHandlerId = 1 } = {}) {
  const pendingCalls = new Map()
  const eventHandlers = new Map()
  let nextCallId = 1
  let nextHandlerId = firstHandlerId
  let wired = false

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

  // Calls a program command ("show_main_window") or a framework operation ("plugin:window|minimize").
  // Resolves with the answer; rejects with the error text, also when the arguments cannot be sent as JSON (a
  // cycle, a BigInt) or the frame cannot read them. There is no time-out.
  function invoke(command, args = {}) {
    wire()
    return new Promise((resolve, reject) => {
      const id = idPrefix === '' ? nextCallId++ : idPrefix + nextCallId++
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

  // Listens to event for the listeners scope ({} for all windows, {windowLabel} or {ownWindow: true}).
  // Resolves with the function that stops listening.
  async function listen(event, handler, scope = {}) {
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

  function once(event, handler, scope = {}) {
    let unlisten = null
    let done = false
    const promise = listen(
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

  return { invoke, listen, once }
}

const pageClient = bridgeClient()

export const invoke = pageClient.invoke

// Listens to an event emitted to all windows. Resolves with the function that stops listening.
export function listen(event, handler) {
  return pageClient.listen(event, handler)
}

export function once(event, handler) {
  return pageClient.once(event, handler)
}

export function listenScoped(event, handler, scope) {
  return pageClient.listen(event, handler, scope)
}

export function onceScoped(event, handler, scope) {
  return pageClient.once(event, handler, scope)
}

// Emits an event with a JSON payload to every listener of every window of the program.
export async function emit(event, payload) {
  await invoke('plugin:event|emit', { event, payload: payload === undefined ? null : payload })
}

// The label of the window this page runs in, as the bridge tells it; null without a bridge.
export function currentWindowLabel() {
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
