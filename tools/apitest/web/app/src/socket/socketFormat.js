import { parseJsonLenient } from '../response/lenientJson.js'

/**
 * The WebSocket address of a text: ws and wss addresses as they are (trimmed), http(s) turned into ws(s),
 * anything else the empty text.
 */
export function normalizeSocketUrl(value) {
  const text = String(value ?? '').trim()
  if (/^wss?:\/\//i.test(text)) return text
  if (/^https:\/\//i.test(text)) return 'wss://' + text.slice('https://'.length)
  if (/^http:\/\//i.test(text)) return 'ws://' + text.slice('http://'.length)
  return ''
}

/**
 * How a received message is logged: JSON (also inside other words) indented by two spaces, other text as
 * received, binary data by its size.
 */
export function formatSocketData(data) {
  if (typeof data === 'string') {
    try {
      return JSON.stringify(parseJsonLenient(data), null, 2)
    } catch {
      return data
    }
  }
  if (typeof Blob !== 'undefined' && data instanceof Blob) return `[Blob ${data.size} bytes]`
  return String(data)
}
