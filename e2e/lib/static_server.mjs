// A static HTTP server on loopback, for pages of another origin.
import http from 'node:http'

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.json': 'application/json' }

// files: { "/path": "content" }. Resolves with { origin, close(), requests }.
export function startStaticServer(files) {
  const requests = []
  const server = http.createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname
    requests.push(path)
    if (!(path in files)) {
      response.writeHead(404, { 'content-type': 'text/plain' })
      response.end('not found')
      return
    }
    const extension = path.slice(path.lastIndexOf('.'))
    response.writeHead(200, { 'content-type': TYPES[extension] || 'application/octet-stream' })
    response.end(files[path])
  })
  return new Promise((resolve, reject) => {
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      resolve({
        origin: `http://127.0.0.1:${port}`,
        requests,
        // Kept-alive connections of web processes that linger would hold close() open.
        close: () =>
          new Promise((done) => {
            server.close(() => done())
            server.closeAllConnections()
          }),
      })
    })
  })
}
