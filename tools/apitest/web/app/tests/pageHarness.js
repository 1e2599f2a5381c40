// Builds the API tester page's logic without a browser: real web storage (jsdom's), a notice collector in place
// of the notification provider, and the HTTP facility replaced by a function the test gives.
import { vi } from 'vitest'
import { useApiTestPage } from '../src/pages/useApiTestPage.js'
import { pageNotices } from '../src/notices.js'

// An entry id is two random digits and the millisecond: entries a test makes within one millisecond would share
// an id one time in a hundred. Here the digits count up instead.
let idDigits = 0
vi.spyOn(Math, 'random').mockImplementation(() => ((idDigits++ % 100) + 0.5) / 100)

export const DEMO_URL = 'https://tools.example.test/oil'

export function noticeCollector() {
  const shown = []
  return { shown, notify: pageNotices({ create: (options) => shown.push([options.type, options.content, options.duration]) }) }
}

export function makePage({ send, openWindow = () => {}, SocketClass, storage = localStorage, prepareLarge } = {}) {
  const { shown, notify } = noticeCollector()
  const urls = { made: [], revoked: [] }
  const page = useApiTestPage({
    notify,
    storage,
    demoUrl: DEMO_URL,
    http: {
      send,
      openWindow,
      ...(prepareLarge ? { prepareLarge } : {}),
      now: (() => {
        let t = 0
        return () => (t += 10.4)
      })(),
      urls: {
        createObjectURL: (blob) => (urls.made.push(blob), `blob:test/${urls.made.length}`),
        revokeObjectURL: (url) => urls.revoked.push(url),
      },
    },
    sockets: { SocketClass, timeOfDay: () => '12:00:00' },
  })
  return { page, shown, urls }
}

/** A response object as the HTTP facility gives it. */
export function facilityResponse({ status = 200, statusText = 'OK', url = 'https://h/p', headers = {}, body = '' } = {}) {
  const bytes = typeof body === 'string' ? new TextEncoder().encode(body) : body
  const list = new Headers()
  for (const [name, value] of Object.entries(headers)) {
    for (const one of [].concat(value)) list.append(name, one)
  }
  return {
    status,
    statusText,
    url,
    headers: list,
    text: async () => new TextDecoder().decode(bytes),
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength),
    bytes: async () => bytes,
    blob: async () => new Blob([bytes], { type: list.get('content-type') ?? '' }),
  }
}

/** The text of a blob the page made (jsdom's blobs are read through a FileReader). */
export function blobText(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(reader.result)
    reader.onerror = () => reject(reader.error)
    reader.readAsText(blob)
  })
}
