// A stand-in for the frame's bridge that speaks the same DOM protocol as the real one (see ../README.md).
import { CALL, CALL_TEXT, EVENT, LABEL, LONG_TEXT, REPLY, REPLY_VALUE, WHO_AM_I } from '../src/protocol.js'

// Answers each "frame:call" on the next tick through `answer(call)`: a value, or { error } for a rejection.
export function fakeBridge(answer, label = 'mainWin') {
  const calls = []
  let texts = []
  const onCallText = (event) => texts.push(event.detail)
  const onCall = (event) => {
    const call = JSON.parse(event.detail)
    // long texts came just before the call, as the frame's bridge takes them
    for (const key of call.texts || []) call.args[key] = texts.shift()
    delete call.texts
    texts = []
    calls.push(call)
    setTimeout(() => {
      const outcome = answer(call)
      if (typeof outcome === 'string' && outcome.length >= LONG_TEXT) {
        // as the frame sends long texts: as they are, just before their reply
        document.dispatchEvent(new CustomEvent(REPLY_VALUE, { detail: outcome }))
        const reply = { id: call.id, ok: true, valueFollows: true }
        document.dispatchEvent(new CustomEvent(REPLY, { detail: JSON.stringify(reply) }))
        return
      }
      const reply =
        outcome && typeof outcome === 'object' && 'error' in outcome
          ? { id: call.id, ok: false, error: outcome.error }
          : { id: call.id, ok: true, value: outcome === undefined ? null : outcome }
      document.dispatchEvent(new CustomEvent(REPLY, { detail: JSON.stringify(reply) }))
    }, 0)
  }
  const onWhoAmI = () => document.dispatchEvent(new CustomEvent(LABEL, { detail: label }))
  document.addEventListener(CALL_TEXT, onCallText)
  document.addEventListener(CALL, onCall)
  document.addEventListener(WHO_AM_I, onWhoAmI)
  return {
    calls,
    deliver(event, payload, handlerId, windowLabel) {
      const detail = JSON.stringify({ event, payload, handlerId, windowLabel })
      document.dispatchEvent(new CustomEvent(EVENT, { detail }))
    },
    remove() {
      document.removeEventListener(CALL_TEXT, onCallText)
      document.removeEventListener(CALL, onCall)
      document.removeEventListener(WHO_AM_I, onWhoAmI)
    },
  }
}
