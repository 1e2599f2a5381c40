// The API tester's HTTP facility, reached through the frame's page side. It is loaded when the first request
// goes out, so the page also builds and runs where the facility is not there.

async function facility() {
  const frame = await import('@larkspur/frame')
  if (typeof frame.httpFetch !== 'function') throw 'HTTP 功能不可用'
  return frame.httpFetch
}

/**
 * Sends one request through the facility.
 * @param {string} url
 * @param {{ method: string, headers: object, body?: string }} options
 * @returns {Promise<{ status: number, statusText: string, url: string, headers: Headers, text(): Promise<string>,
 *   arrayBuffer(): Promise<ArrayBuffer>, bytes(): Promise<Uint8Array>, blob(): Promise<Blob> }>}
 */
export async function sendThroughFacility(url, options) {
  const httpFetch = await facility()
  return httpFetch(url, options)
}

/** The body as text: GBK when the content type says exactly "charset=GBK", else UTF-8 (a BOM is dropped). */
export async function readBodyText(response, contentType) {
  const encoding = contentType?.includes('charset=GBK') ? 'gbk' : 'utf-8'
  return new TextDecoder(encoding).decode(await response.arrayBuffer())
}

/** A base64 data address of bytes. */
export function dataUrlOf(bytes, mediaType) {
  let binary = ''
  const step = 0x8000
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + step))
  return `data:${mediaType};base64,${btoa(binary)}`
}
