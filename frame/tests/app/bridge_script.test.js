// @vitest-environment jsdom
// The bridge script in a document of its own, with the two message handlers it expects and a loopback HTTP server
// in the frame's place for the uploads and the long answers.
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import * as protocol from '../../web/src/protocol.js'

const here = path.dirname(fileURLToPath(import.meta.url))
const source = fs.readFileSync(path.join(here, '../../src/app/bridge_script/bridge.js'), 'utf8')
const events = {
  call: protocol.CALL,
  callText: protocol.CALL_TEXT,
  reply: protocol.REPLY,
  replyValue: protocol.REPLY_VALUE,
  whoAmI: protocol.WHO_AM_I,
  label: protocol.LABEL,
}

let server
let origin
const bodies = new Map() // path -> received text
const answers = new Map() // path -> text to answer
let failing = () => false // paths whose POST is cut off

beforeAll(async () => {
  server = http.createServer((request, response) => {
    const chunks = []
    request.on('data', (chunk) => chunks.push(chunk))
    request.on('end', () => {
      if (request.method === 'POST') {
        if (failing(request.url)) return response.destroy()
        bodies.set(request.url, Buffer.concat(chunks).toString('utf8'))
        return response.end()
      }
      response.writeHead(answers.has(request.url) ? 200 : 404, { 'access-control-allow-origin': '*' })
      response.end(answers.get(request.url) ?? '')
    })
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  origin = `http://127.0.0.1:${server.address().port}`
})
afterAll(() => new Promise((resolve) => server.close(resolve)))
afterEach(() => {
  bodies.clear()
  answers.clear()
  failing = () => false
})

// Runs the script as the frame does, in a document and window of its own. Answers what reaches the call handler,
// the document and the window.
function installBridge({ reserve } = {}) {
  const posted = []
  let reserved = 0
  const page = {
    webkit: {
      messageHandlers: {
        larkspur: { postMessage: (message) => posted.push(message) },
        'larkspur-upload': {
          postMessage: async () => (reserve ? reserve(reserved++) : `${origin}/.frame/bridge/upload/${reserved++}`),
        },
      },
    },
  }
  const ownDocument = document.implementation.createHTMLDocument('page')
  const bridge = new Function('window', 'document', `return (${source})`)(page, ownDocument)
  bridge({ label: 'mainWin', handler: 'larkspur', uploadHandler: 'larkspur-upload', events, piece: 8 })
  const call = (detail, texts = []) => {
    for (const text of texts) ownDocument.dispatchEvent(new CustomEvent(protocol.CALL_TEXT, { detail: text }))
    ownDocument.dispatchEvent(new CustomEvent(protocol.CALL, { detail }))
  }
  return { posted, call, document: ownDocument, window: page }
}

async function until(check) {
  for (let round = 0; round < 500 && !check(); round++) await new Promise((resolve) => setTimeout(resolve, 5))
  expect(check()).toBe(true)
}

describe('the bridge script', () => {
  it('tells the label at once and posts a call without long texts as its text', () => {
    const { posted, call, document } = installBridge()
    let label = null
    document.addEventListener(protocol.LABEL, (event) => (label = event.detail))
    document.dispatchEvent(new CustomEvent(protocol.WHO_AM_I))
    expect(label).toBe('mainWin')
    call('{"id":1}')
    expect(posted).toEqual(['{"id":1}'])
  })

  it('sends long texts ahead in pieces, a surrogate pair whole, and keeps the calls in their order', async () => {
    const { posted, call } = installBridge()
    const text = 'abcdefg😀hijklmnop'
    call('{"id":1}', [text, '12345678'])
    call('{"id":2}')
    await until(() => posted.length === 2)
    expect(posted[1]).toBe('{"id":2}')
    const { call: first, uploads } = posted[0]
    expect(first).toBe('{"id":1}')
    expect(uploads.map((addresses) => addresses.length)).toEqual([3, 1])
    const received = uploads.map((addresses) => addresses.map((address) => bodies.get(new URL(address).pathname)))
    expect(received[0]).toEqual(['abcdefg😀', 'hijklmno', 'p'])
    expect(received[1]).toEqual(['12345678'])
  })

  it('names every piece of a failed upload with its call, an address it could not get as "", so the frame fails the call and drops the rest', async () => {
    const { posted, call } = installBridge({
      reserve: (index) => (index === 2 ? Promise.reject(new Error('not the page')) : `${origin}/.frame/bridge/upload/${index}`),
    })
    failing = (path) => path.endsWith('/1')
    call('{"id":1}', ['0123456789abcdefghij'])
    await until(() => posted.length === 1)
    expect(posted[0]).toEqual({
      call: '{"id":1}',
      uploads: [[`${origin}/.frame/bridge/upload/0`, `${origin}/.frame/bridge/upload/1`, '']],
    })
  })

  it('joins a long answer from its pieces, hands it over just before the reply, and fails the call when a piece is missing', async () => {
    const { document, window } = installBridge()
    answers.set('/a', '# 文档 ').set('/b', '📝 end')
    const seen = []
    document.addEventListener(protocol.REPLY_VALUE, (event) => seen.push(['value', event.detail]))
    document.addEventListener(protocol.REPLY, (event) => seen.push(['reply', JSON.parse(event.detail)]))
    window.__frameDeliverFetched([`${origin}/a`, `${origin}/b`], JSON.stringify({ id: 7, ok: true, valueFollows: true }))
    await until(() => seen.length === 2)
    expect(seen).toEqual([['value', '# 文档 📝 end'], ['reply', { id: 7, ok: true, valueFollows: true }]])
    window.__frameDeliverFetched([`${origin}/a`, `${origin}/gone`], JSON.stringify({ id: 8, ok: true, valueFollows: true }))
    await until(() => seen.length === 3)
    expect(seen[2]).toEqual(['reply', { id: 8, ok: false, error: 'the answer could not be fetched: 404' }])
  })
})
