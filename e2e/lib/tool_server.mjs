// A tool download server on loopback: whole-file and byte-range GETs, sent in small timed chunks, and a gate
// that stops every transfer after a number of bytes until the test opens it, so a test sees a download running.
import http from 'node:http'

export const DOWNLOAD_PATH = '/LarkspurTool/download-tools'

// A program that starts and ends at once, leaving a mark in its working folder: "launched-<its file name>".
// Padded with a comment line to `size` bytes, so a download of it takes a while.
export function fakeProgram(size = 256 * 1024) {
  const head = '#!/bin/sh\n: > "launched-$(basename "$0")"\nexit 0\n'
  const padding = Math.max(0, size - head.length - 3)
  return Buffer.from(`${head}# ${'x'.repeat(padding)}\n`)
}

// A single byte range ("bytes=a-b", "bytes=a-", "bytes=-n") of a body of `size` bytes: { start, end } inclusive,
// 'unsatisfiable', or null when there is none to honour. The download benchmark's server uses it too.
export function parseRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(header || '')
  if (!match || (match[1] === '' && match[2] === '')) return null
  let start
  let end
  if (match[1] === '') {
    start = Math.max(0, size - Number(match[2]))
    end = size - 1
  } else {
    start = Number(match[1])
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1)
  }
  return start <= end && start < size ? { start, end } : 'unsatisfiable'
}

/**
 * files: { "<file name on the server>": Buffer }, served under DOWNLOAD_PATH.
 * Resolves with { base, requests, hold(bytes), release(), close() }; `base` is the download base to give the page.
 */
export function startToolServer(files, { chunkBytes = 16 * 1024, chunkIntervalMs = 20 } = {}) {
  const requests = []
  let holdAfter = Infinity
  let opened = null
  let openGate = () => {}
  const sockets = new Set()

  const gateFor = (sentBytes) => (sentBytes >= holdAfter && opened ? opened : null)

  async function send(response, body) {
    let sent = 0
    while (sent < body.length) {
      if (response.destroyed) return
      for (let gate = gateFor(sent); gate; gate = gateFor(sent)) await gate
      const chunk = body.subarray(sent, Math.min(sent + chunkBytes, body.length))
      sent += chunk.length
      if (!response.write(chunk)) await new Promise((resolve) => response.once('drain', resolve))
      if (sent < body.length) await new Promise((resolve) => setTimeout(resolve, chunkIntervalMs))
    }
    response.end()
  }

  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, 'http://127.0.0.1').pathname
    requests.push({ method: request.method, path: pathname, range: request.headers.range ?? null })
    const name = pathname.startsWith(`${DOWNLOAD_PATH}/`) ? pathname.slice(DOWNLOAD_PATH.length + 1) : null
    const body = name !== null && Object.hasOwn(files, name) ? files[name] : null
    if (request.method !== 'GET' || body === null) {
      response.writeHead(404, { 'content-type': 'text/plain' })
      response.end('not found')
      return
    }
    const range = parseRange(request.headers.range, body.length)
    if (range === 'unsatisfiable') {
      response.writeHead(416, { 'content-range': `bytes */${body.length}` })
      response.end()
      return
    }
    const part = range ? body.subarray(range.start, range.end + 1) : body
    const head = { 'content-type': 'application/octet-stream', 'content-length': part.length, 'accept-ranges': 'bytes' }
    if (range) head['content-range'] = `bytes ${range.start}-${range.end}/${body.length}`
    response.writeHead(range ? 206 : 200, head)
    response.flushHeaders() // the head goes out at once, also while the body waits at the gate
    send(response, part).catch(() => response.destroy())
  })
  server.on('connection', (socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
  })

  return new Promise((resolve, reject) => {
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      resolve({
        base: `http://127.0.0.1:${port}${DOWNLOAD_PATH}`,
        requests,
        // From now on every transfer pauses once it has sent this many bytes of its body, until release() or a
        // further hold() with a larger count.
        hold(bytes) {
          openGate()
          holdAfter = bytes
          opened = new Promise((done) => (openGate = done))
        },
        release() {
          holdAfter = Infinity
          opened = null
          openGate()
        },
        close() {
          this.release()
          for (const socket of sockets) socket.destroy()
          return new Promise((done) => server.close(() => done()))
        },
      })
    })
  })
}
