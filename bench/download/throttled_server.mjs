// A file server for the download benchmark that limits every connection to a fixed rate from its first byte
// (nginx's limit_rate lets the first second's worth of bytes through at once, so small files were not throttled).
// Serves GET and HEAD with single byte ranges, as the download clients under test ask for them.
//
// usage: node throttled_server.mjs <root folder> <port> <bytes per second>
// Prints "listening" once it accepts connections; ends on SIGTERM or SIGINT.
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { parseRange } from '../../e2e/lib/tool_server.mjs'

const [root, port, rate] = [path.resolve(process.argv[2]), Number(process.argv[3]), Number(process.argv[4])]
if (!root || !port || !rate) {
  console.error('usage: node throttled_server.mjs <root folder> <port> <bytes per second>')
  process.exit(2)
}
const chunkBytes = 16 * 1024

function drainedOrClosed(response) {
  return new Promise((resolve) => {
    if (response.destroyed) {
      resolve() // closed already: no event will come
      return
    }
    const done = () => {
      response.off('drain', done).off('close', done)
      resolve()
    }
    response.on('drain', done).on('close', done)
  })
}

// Writes bytes [start, end] of the file so that the connection never gets ahead of `rate` bytes per second
// since the response began.
async function sendPaced(response, file, start, end) {
  const handle = await fs.promises.open(file, 'r')
  try {
    const began = performance.now()
    const buffer = Buffer.alloc(chunkBytes)
    let sent = 0
    const total = end - start + 1
    while (sent < total && !response.destroyed) {
      const length = Math.min(chunkBytes, total - sent)
      const { bytesRead } = await handle.read(buffer, 0, length, start + sent)
      if (bytesRead === 0) break
      const due = began + ((sent + bytesRead) / rate) * 1000
      const wait = due - performance.now()
      if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait))
      if (!response.write(Buffer.from(buffer.subarray(0, bytesRead)))) await drainedOrClosed(response)
      sent += bytesRead
    }
  } finally {
    await handle.close()
  }
  response.end()
}

const server = http.createServer(async (request, response) => {
  try {
    const relative = decodeURIComponent(new URL(request.url, 'http://localhost').pathname)
    const file = path.join(root, relative)
    if (!file.startsWith(root + path.sep) || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(request.method === 'GET' || request.method === 'HEAD' ? 403 : 405).end()
      return
    }
    const stat = await fs.promises.stat(file).catch(() => null)
    if (!stat || !stat.isFile()) {
      response.writeHead(404).end()
      return
    }
    const headers = { 'Accept-Ranges': 'bytes', 'Content-Type': 'application/octet-stream' }
    const range = parseRange(request.headers.range, stat.size)
    if (range === 'unsatisfiable') {
      response.writeHead(416, { 'Content-Range': `bytes */${stat.size}` }).end()
      return
    }
    const { start, end } = range ?? { start: 0, end: stat.size - 1 }
    if (range) headers['Content-Range'] = `bytes ${start}-${end}/${stat.size}`
    headers['Content-Length'] = String(Math.max(0, end - start + 1))
    response.writeHead(range ? 206 : 200, headers)
    if (request.method === 'HEAD' || stat.size === 0) response.end()
    else await sendPaced(response, file, start, end)
  } catch (error) {
    response.destroy(error)
  }
})
server.keepAliveTimeout = 5000
server.listen(port, '127.0.0.1', () => console.log('listening'))
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0))
