// The bridge script of one window, injected at document start into the top frame of the program's own pages, in
// a script world of its own: the page's scripts cannot see this code or the message handlers. The two worlds
// share only the document, and event details cross as strings (see frame/web/README.md).
//
// This file is one function expression; the frame calls it with the window's settings and the protocol's names
// (bridge_script in bridge_messages.cpp):
//   label          the window's label, told to the page on "whoami"
//   handler        the message handler that takes calls
//   uploadHandler  the message handler that reserves one-time upload addresses
//   events         the DOM events: call, callText, reply, replyValue, whoAmI, label
//   piece          the most characters a long text's piece holds
(function bridge({ label, handler, uploadHandler, events, piece }) {
  const handlers = window.webkit && window.webkit.messageHandlers
  const channel = handlers && handlers[handler]
  const uploads = handlers && handlers[uploadHandler]
  if (!channel || !uploads) return

  // Long texts go ahead of their call in pieces, each the body of a POST to an address used once, all at once:
  // pieces travel far faster than one whole text. The call follows with the addresses. Calls reach the frame in
  // the order the page made them.
  const pieces = (text) => {
    const cut = []
    for (let start = 0; start < text.length; ) {
      let end = Math.min(text.length, start + piece)
      const last = text.charCodeAt(end - 1)
      if (end < text.length && last >= 0xd800 && last < 0xdc00) end++ // keeps a surrogate pair whole
      cut.push(text.slice(start, end))
      start = end
    }
    return cut
  }
  // Answers the piece's address, or "" when none could be reserved. A piece whose address the frame holds no
  // whole body for fails its call there, and every address the call names is released with it.
  const upload = async (text) => {
    let address = ''
    try {
      address = await uploads.postMessage(null)
      await fetch(address, { method: 'POST', body: text })
    } catch {
      // the frame tells the call's fault
    }
    return address
  }
  const uploadText = (text) => Promise.all(pieces(text).map(upload))
  let texts = []
  let sending = Promise.resolve()
  let waiting = 0
  document.addEventListener(events.callText, (event) => {
    if (typeof event.detail === 'string') texts.push(event.detail)
  })
  document.addEventListener(events.call, (event) => {
    const callTexts = texts
    texts = []
    if (typeof event.detail !== 'string') return
    const call = event.detail
    if (callTexts.length === 0 && waiting === 0) {
      channel.postMessage(call)
      return
    }
    waiting++
    const addresses = callTexts.length === 0 ? Promise.resolve(null) : Promise.all(callTexts.map(uploadText))
    sending = Promise.all([addresses, sending]).then(([uploaded]) => {
      waiting--
      channel.postMessage(uploaded === null ? call : { call, uploads: uploaded })
    })
  })
  document.addEventListener(events.whoAmI, () => {
    document.dispatchEvent(new CustomEvent(events.label, { detail: label }))
  })
  window.__frameDeliver = (kind, detail) => {
    document.dispatchEvent(new CustomEvent(kind, { detail }))
  }
  window.__frameDeliverValue = (value, reply) => {
    document.dispatchEvent(new CustomEvent(events.replyValue, { detail: value }))
    document.dispatchEvent(new CustomEvent(events.reply, { detail: reply }))
  }
  // A long answer comes in pieces, fetched all at once and joined. Each piece is read as a stream and its bytes
  // decoded as they come (a byte order mark stays in the text). Read whole, a piece would first be copied into a
  // buffer of its own and then decoded: two more copies of the text to fill, which on a machine where fresh memory
  // is costly take longer than the transfer.
  const fetchPiece = async (address) => {
    const response = await fetch(address)
    if (!response.ok) throw new Error(String(response.status))
    const decoder = new TextDecoder('utf-8', { ignoreBOM: true })
    const reader = response.body.getReader()
    const parts = []
    for (;;) {
      const { done, value } = await reader.read()
      if (done) break
      parts.push(decoder.decode(value, { stream: true }))
    }
    parts.push(decoder.decode())
    return parts
  }
  window.__frameDeliverFetched = (addresses, reply) => {
    Promise.all(addresses.map(fetchPiece)).then(
      (fetched) => window.__frameDeliverValue(fetched.flat().join(''), reply),
      (error) => {
        const { id } = JSON.parse(reply)
        const failed = { id, ok: false, error: 'the answer could not be fetched: ' + error.message }
        window.__frameDeliver(events.reply, JSON.stringify(failed))
      },
    )
  }
})
