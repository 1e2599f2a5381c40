// The API tester's HTTP facility, reached through the frame's page side. It is loaded when the first request
// goes out, so the page also builds and runs where the facility is not there.

import { timeSlices } from '../timeSlices.js'

let loaded = null

async function facility() {
  const frame = await import('@larkspur/frame')
  if (typeof frame.httpFetch !== 'function') throw 'HTTP 功能不可用'
  return (loaded = frame.httpFetch)
}

/**
 * Sends one request through the facility; once the facility is loaded the request leaves at once, within the
 * caller's turn.
 * @param {string} url
 * @param {{ method: string, headers: object, body?: string }} options
 * @returns {Promise<{ status: number, statusText: string, url: string, headers: Headers, text(): Promise<string>,
 *   arrayBuffer(): Promise<ArrayBuffer>, bytes(): Promise<Uint8Array>, blob(): Promise<Blob> }>}
 */
export async function sendThroughFacility(url, options) {
  const httpFetch = loaded ?? (await facility())
  return httpFetch(url, options)
}

/** Bodies above this many bytes are decoded piece by piece, so that decoding never holds the page for long. */
export const DECODE_PIECE_BYTES = 1 << 20

const CHARSET = /;\s*charset\s*=\s*(?:"([^"]*)"|([^;\s]*))/i

/**
 * The encoding of a text body: the charset its content type declares (any letter case, any label the webview's
 * decoder knows), else UTF-8.
 * @param {string | null} contentType
 */
export function textEncodingOf(contentType) {
  const match = CHARSET.exec(contentType ?? '')
  const label = (match?.[1] ?? match?.[2] ?? '').trim()
  if (!label) return 'utf-8'
  try {
    return new TextDecoder(label).encoding
  } catch {
    return 'utf-8' // a label no decoder knows
  }
}

/**
 * The body as text in the encoding its content type declares, else UTF-8 (a BOM is dropped). A large
 * body is decoded in pieces over turns of the event loop, and the text is handed over in a turn of its own, so
 * that decoding and the parsing that follows never run as one long task.
 */
export async function readBodyText(response, contentType) {
  const encoding = textEncodingOf(contentType)
  const bytes = new Uint8Array(await response.arrayBuffer())
  const decoder = new TextDecoder(encoding)
  if (bytes.length <= DECODE_PIECE_BYTES) return decoder.decode(bytes)
  const keepGoing = timeSlices()
  const pieces = []
  for (let at = 0; at < bytes.length; at += DECODE_PIECE_BYTES) {
    pieces.push(decoder.decode(bytes.subarray(at, at + DECODE_PIECE_BYTES), { stream: true }))
    await keepGoing()
  }
  pieces.push(decoder.decode())
  await new Promise((resolve) => setTimeout(resolve, 0))
  return pieces.join('')
}

/** A base64 data address of bytes. */
export function dataUrlOf(bytes, mediaType) {
  let binary = ''
  const step = 0x8000
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + step))
  return `data:${mediaType};base64,${btoa(binary)}`
}
