// Benchmark, run by hand: how promptly the launcher's window answers while a download arrives in tiny pieces.
// A loopback server sends a 1 MiB program in 16-byte writes, with no total size (the size probe gets "*", the
// body no Content-Length); the page starts the download, then calls a command every 100 ms and times each
// answer. Prints per run the slowest answer, the median, and the slowest of those sent 1 s or more after the
// click (the first answers also wait for the click's own work).
//
// usage (after make build): LARKSPUR_BINARY=build/launcher/native/larkspurtool \
//   xvfb-run -a -s "-screen 0 1280x800x24" node bench/download/window_during_download.mjs [--runs 3]
import http from 'node:http'
import { parseArgs } from 'node:util'
import { frameCall } from '../../e2e/lib/bridge.mjs'
import { card, startLauncher } from '../../e2e/lib/launcher_sandbox.mjs'
import { clickElement } from '../../e2e/lib/elements.mjs'
import { fakeProgram } from '../../e2e/lib/tool_server.mjs'

const { values } = parseArgs({ options: { runs: { type: 'string', default: '3' }, chunk: { type: 'string', default: '16' } } })
const chunkBytes = Number(values.chunk)
const program = fakeProgram(1024 * 1024)

function startTrickleServer() {
  const server = http.createServer((request, response) => {
    if (request.headers.range === 'bytes=0-0') {
      response.writeHead(206, { 'content-range': 'bytes 0-0/*', 'content-length': 1 })
      response.end(program.subarray(0, 1))
      return
    }
    response.writeHead(200, { 'content-type': 'application/octet-stream' })
    let sent = 0
    const pump = () => {
      while (sent < program.length) {
        const chunk = program.subarray(sent, sent + chunkBytes)
        sent += chunk.length
        if (!response.write(chunk)) return response.once('drain', pump)
        if (sent % (chunkBytes * 64) === 0) return setImmediate(pump) // lets the socket send, a few writes at a time
      }
      response.end()
    }
    pump()
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)]

for (let run = 1; run <= Number(values.runs); run += 1) {
  const server = await startTrickleServer()
  const base = `http://127.0.0.1:${server.address().port}/LarkspurTool/download-tools`
  const launcher = await startLauncher(`bench-trickle-${run}`, { bundled: ['editor'], downloaded: ['apitest'] })
  try {
    const { session } = launcher
    await session.executeScript('localStorage.setItem("larkspur.downloadBase", arguments[0])', [base])
    const began = Date.now()
    await clickElement(session, card('htmlminify'))
    const answers = []
    while (Date.now() - began < 15_000) {
      const sent = Date.now()
      const reply = await frameCall(session, 'is_tool_installed', { toolId: 'htmlminify' })
      answers.push({ at: sent - began, ms: Date.now() - sent })
      if (reply.ok && reply.value?.installed) break
      await new Promise((resolve) => setTimeout(resolve, 100))
    }
    const times = answers.map((answer) => answer.ms)
    const later = answers.filter((answer) => answer.at >= 1000).map((answer) => answer.ms)
    console.log(
      `run ${run}: ${answers.length} calls over ${answers.at(-1).at + answers.at(-1).ms} ms; slowest ${Math.max(...times)} ms, ` +
        `median ${median(times)} ms; from 1 s on: slowest ${later.length ? Math.max(...later) : '-'} ms`,
    )
  } finally {
    await launcher.stop()
    server.close()
  }
}
