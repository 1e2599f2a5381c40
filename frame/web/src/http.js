// httpFetch: HTTP requests through the frame's HTTP facility, which sends them from the program itself (no
// browser restrictions across origins, one persistent cookie jar for the program).
//
// The facility works in steps, each a framework operation: "http|fetch" prepares the request and answers its
// id, "http|fetch_send" answers the head of the final response (after redirects), "http|fetch_read_body"
// answers a one-time address under the program's own scheme from which the body's bytes are fetched as they
// are (no base64 or JSON inflation). "http|fetch_cancel" abandons a request. A request that needs no id to be
// cancelled by goes to "http|fetch_send" whole, and a small body comes back with the head (base64), so most
// requests cost one call.
import { invoke } from './bridge.js'

// Bodies up to this size come with the head; larger ones are fetched by their address.
const INLINE_BODY_LIMIT = 64 * 1024

// Base64 in slices, so that large bodies never build one huge argument list.
export function toBase64(bytes) {
  let binary = ''
  const slice = 0x8000
  for (let start = 0; start < bytes.length; start += slice) {
    binary += String.fromCharCode.apply(null, bytes.subarray(start, start + slice))
  }
  return btoa(binary)
}

async function bodyArgs(body) {
  if (body === undefined || body === null) return { body: null }
  if (typeof body === 'string') return { body }
  let bytes
  if (body instanceof ArrayBuffer) bytes = new Uint8Array(body)
  else if (ArrayBuffer.isView(body)) bytes = new Uint8Array(body.buffer, body.byteOffset, body.byteLength)
  else bytes = new Uint8Array(await new Response(body).arrayBuffer())
  return { body: toBase64(bytes), bodyBase64: true }
}

function fromBase64(text) {
  const binary = atob(text)
  const bytes = new Uint8Array(binary.length)
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index)
  return bytes
}

// The header list the facility gets. A list of [name, value] pairs keeps its order and its names as given, one
// line per pair (a name given twice goes out twice); an object or a Headers goes as the webview's Headers lists
// it: names lower case, ordered by name, equal names joined by ", ". The webview checks every name and value.
function headerList(headers) {
  if (!Array.isArray(headers)) return [...new Headers(headers ?? {})]
  return headers.map(([name, value]) => {
    const [[, checked]] = new Headers([[name, value]])
    return [String(name), checked]
  })
}

// A header value as a byte string, the way browsers show bytes they cannot read as Latin-1.
function byteString(value) {
  return String.fromCharCode(...new TextEncoder().encode(value))
}

function headersOf(list) {
  const headers = new Headers()
  for (const [name, value] of list) {
    try {
      headers.append(name, value)
    } catch {
      headers.append(name, byteString(value))
    }
  }
  return headers
}

function abortError() {
  return new DOMException('The request was aborted', 'AbortError')
}

// The response object: status, statusText, url (final address), headers (a Headers object, one entry per
// received set-cookie line) and the body as text (UTF-8), bytes, an ArrayBuffer or a Blob typed with the
// response's content type. As with fetch's Response, the body is read once (`bodyUsed`); bytes() and
// arrayBuffer() hand over the received buffer itself, without a copy.
export class HttpResponse {
  constructor(head, bytes) {
    // The same range check as the webview's own responses: a status outside 200..599 is refused here.
    new Response(null, { status: [204, 205, 304].includes(head.status) ? 200 : head.status })
    this.status = head.status
    this.statusText = head.statusText
    this.url = head.url
    this.ok = head.status >= 200 && head.status < 300
    this.headers = headersOf(head.headers)
    this.bodyUsed = false
    this._bytes = bytes
  }

  _take() {
    if (this.bodyUsed) return Promise.reject(new TypeError('Body has already been consumed.'))
    this.bodyUsed = true
    const bytes = this._bytes
    this._bytes = null
    return Promise.resolve(bytes)
  }

  async bytes() {
    return this._take()
  }

  async arrayBuffer() {
    const bytes = await this._take()
    return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes.buffer : bytes.slice().buffer
  }

  async text() {
    return new TextDecoder('utf-8').decode(await this._take())
  }

  async json() {
    return JSON.parse(await this.text())
  }

  async blob() {
    return new Blob([await this._take()], { type: this.headers.get('content-type') ?? '' })
  }
}

// httpFetch(url, { method, headers, body, signal }) -> Promise<HttpResponse>. Rejects with the facility's
// error text, or with the webview's own error for an address, method or header it refuses.
export async function httpFetch(url, options = {}) {
  const { method = 'GET', headers, body, signal } = options
  // The webview resolves the address against the page's own and checks the method; the body travels apart.
  const base = typeof document === 'undefined' ? undefined : document.baseURI
  const request = new Request(new URL(url, base).href, { method })
  const list = headerList(headers)
  if (signal?.aborted) throw abortError()

  const requestArgs = {
    method: request.method,
    url: request.url,
    headers: list,
    ...(await bodyArgs(body)),
  }
  const head = signal
    ? await sendCancellable(requestArgs, signal)
    : await invoke('plugin:http|fetch_send', { ...requestArgs, bodyInlineLimit: INLINE_BODY_LIMIT })
  return new HttpResponse(head, await bodyOf(head, signal))
}

// Started first, so that an abort can cancel the request by its id while it waits for the head.
async function sendCancellable(requestArgs, signal) {
  const rid = await invoke('plugin:http|fetch', requestArgs)
  const onAbort = () => invoke('plugin:http|fetch_cancel', { rid }).catch(() => {})
  signal.addEventListener('abort', onAbort)
  try {
    const head = await invoke('plugin:http|fetch_send', { rid, bodyInlineLimit: INLINE_BODY_LIMIT })
    if (signal.aborted) throw abortError()
    return head
  } catch (error) {
    if (signal.aborted) throw abortError()
    throw error
  } finally {
    signal.removeEventListener('abort', onAbort)
  }
}

// The body that came with the head, or the one fetched from its one-time address. The same id names the
// request and, once sent, its body.
async function bodyOf(head, signal) {
  if (typeof head.body === 'string') return fromBase64(head.body)
  const onAbort = () => invoke('plugin:http|fetch_cancel', { rid: head.rid }).catch(() => {})
  signal?.addEventListener('abort', onAbort)
  try {
    const { address } = await invoke('plugin:http|fetch_read_body', { rid: head.rid })
    return new Uint8Array(await (await fetch(address)).arrayBuffer())
  } catch (error) {
    if (signal?.aborted) throw abortError()
    throw error
  } finally {
    signal?.removeEventListener('abort', onAbort)
  }
}
