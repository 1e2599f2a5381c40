import { indentJsonExact } from '../response/exactJson.js'
import { INDENT_DEPTH_LIMIT } from '../response/responseView.js'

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

/** Text messages up to this many characters are read as JSON and logged indented. */
export const SOCKET_FORMAT_LIMIT = 100_000
/** The most characters of one message the log shows; the log names the full size of a longer one. */
export const SOCKET_SHOWN_CHARS = 20_000

/**
 * How a received message is logged: a text that is JSON as a whole indented by two spaces with its tokens as
 * received, any other text as received, binary data by its size. A large text is logged as received, and a logged text longer than the log
 * can draw is cut, with its full length named.
 */
export function formatSocketData(data) {
  if (typeof data === 'string') {
    const logged = data.length <= SOCKET_FORMAT_LIMIT ? (indentedJson(data) ?? data) : data
    return logged.length <= SOCKET_SHOWN_CHARS ? logged : cutToShow(logged, data.length)
  }
  if (typeof Blob !== 'undefined' && data instanceof Blob) return `[Blob ${data.size} bytes]`
  return String(data)
}

/** The text indented as JSON, or null when it is no JSON as a whole or its indented text would be too long to log. */
function indentedJson(text) {
  try {
    JSON.parse(text)
  } catch {
    return null
  }
  return indentJsonExact(text, { maxDepth: INDENT_DEPTH_LIMIT, maxLength: 10 * SOCKET_FORMAT_LIMIT })
}

/** The beginning of a long logged text, and the message's full length. */
function cutToShow(text, messageLength) {
  let end = SOCKET_SHOWN_CHARS
  if (/[\uD800-\uDBFF]/.test(text[end - 1])) end-- // not half a character
  // a copy of its own, so that the log does not hold on to the whole message
  const head = [...text.slice(0, end)].join('')
  return `${head}\n…（消息共 ${messageLength.toLocaleString('en-US')} 个字符，此处只显示前 ${end.toLocaleString('en-US')} 个）`
}
