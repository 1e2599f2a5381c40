// A stand-in for the frame's bridge that speaks the same DOM protocol as the real one (see ../README.md).

const LONG_TEXT = 64 * 1024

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
        document.dispatchEvent(new CustomEvent('frame:reply-value', { detail: outcome }))
        const reply = { id: call.id, ok: true, valueFollows: true }
        document.dispatchEvent(new CustomEvent('frame:reply', { detail: JSON.stringify(reply) }))
        return
      }
      const reply =
        outcome && typeof outcome === 'object' && 'error' in outcome
          ? { id: call.id, ok: false, error: outcome.error }
          : { id: call.id, ok: true, value: outcome === undefined ? null : outcome }
      document.dispatchEvent(new CustomEvent('frame:reply', { detail: JSON.stringify(reply) }))
    }, 0)
  }
  const onWhoAmI = () => document.dispatchEvent(new CustomEvent('frame:label', { detail: label }))
  document.addEventListener('frame:call-text', onCallText)
  document.addEventListener('frame:call', onCall)
  document.addEventListener('frame:whoami', onWhoAmI)
  return {
    calls,
    deliver(event, payload, handlerId, windowLabel) {
      const detail = JSON.stringify({ event, payload, handlerId, windowLabel })
      document.dispatchEvent(new CustomEvent('frame:event', { detail }))
    },
    remove() {
      document.removeEventListener('frame:call-text', onCallText)
      document.removeEventListener('frame:call', onCall)
      document.removeEventListener('frame:whoami', onWhoAmI)
    },
  }
}
