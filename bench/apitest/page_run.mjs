// The API tester's page half, run by hand under a display: the real larkspur_apitest fetches a 20 MB JSON body
// and a 1 KB body from a loopback server, once with httpFetch (the HTTP facility) and once with the webview's own
// fetch() of the same address, both from the tester's own page. The server allows every origin, so fetch() may
// read the answers. Each way runs in a program of its own, so that each gets its own peak memory: the sum of the
// peak resident sizes of the program and its web processes. Prints the medians.
//
// usage: xvfb-run -a -s "-screen 0 1280x800x24" node bench/apitest/page_run.mjs [--build build] [--small 20] [--large 5]
//
// Measured on the shared development machine (8 cores under load, Xvfb, medians of 20 and 5 rounds, two runs):
// httpFetch 1 KB 11-12 ms, 20 MB 1330-1629 ms, peak 657-659 MB; fetch() 1 KB 2-9 ms, 20 MB 2207-2456 ms,
// peak 635-649 MB.
// On a quiet machine (load 2): httpFetch 1 KB 8.0 ms, 20 MB 922 ms, peak 659 MB; fetch() 1 KB 2.0 ms, 20 MB
// 1007 ms, peak 636 MB.
// With a small body sent and answered in one bridge call (six runs of 100 and 5 rounds, load 3-6): httpFetch
// 1 KB median 3-6 ms (3 in four runs, mean 3.5-8.8 ms), 20 MB 1118-2006 ms, peak 620-669 MB; fetch() 1 KB
// 2-5 ms (mean 3.3-7.8 ms), 20 MB 1256-3389 ms, peak 635-653 MB. Idle (one 1 KB body), both ways: 446-450 MB.
// With large bodies streamed through the scheme as well (two runs, load 3.6): httpFetch 1 KB median 3-4 ms (mean
// 3.5-5.9), 20 MB 533-603 ms, peak 611-708 MB; fetch() 1 KB 2-3 ms (mean 3.7), 20 MB 1165-1350 ms, peak
// 655-658 MB. Both ways in one page, taking turns (3 x 200 rounds): httpFetch 2.5-3.8 ms, fetch() 2.1-2.3 ms.
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { makeSandbox, startDriven, stopDriven } from '../../e2e/lib/program.mjs'
import { watchPeakMemory } from '../lib/peak_memory.mjs'

const { values } = parseArgs({
  options: {
    build: { type: 'string', default: 'build' },
    small: { type: 'string', default: '20' },
    large: { type: 'string', default: '5' },
  },
})
const binary = path.resolve(values.build, 'launcher/native/resources/tools/apitest/larkspur_apitest')
if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: cmake --build ${values.build} --target larkspur_apitest`)
const frameSources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../frame/web/src')

// A JSON list of records, 20 MiB, and 1 KiB of JSON.
function jsonBody(size) {
  const records = []
  let length = 2
  for (let index = 0; length < size - 200; index++) {
    const record = JSON.stringify({ id: index, name: `entry ${index}`, tags: ['alpha', 'beta'], score: index * 0.5, ok: index % 2 === 0 })
    records.push(record)
    length += record.length + 1
  }
  return Buffer.from(`[${records.join(',')}]`.padEnd(size, ' '))
}
const bodies = { '/small': jsonBody(1024), '/large': jsonBody(20 * 1024 * 1024) }

const server = http.createServer((request, response) => {
  const body = bodies[request.url]
  const cors = { 'access-control-allow-origin': '*' }
  if (!body) {
    response.writeHead(404, cors)
    response.end()
    return
  }
  response.writeHead(200, { ...cors, 'content-type': 'application/json', 'content-length': body.length })
  response.end(body)
})
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
const base = `http://127.0.0.1:${server.address().port}`

// Runs in the page: loads @larkspur/frame's sources as modules of their own (their call ids far from the page's
// own copy), then times the rounds of one way; answers the times in ms or an error text.
const PAGE_SCRIPT = `
const [indexSource, httpSource, way, base, smallRounds, largeRounds, done] = arguments;
(async () => {
  const indexUrl = URL.createObjectURL(new Blob([indexSource.replace('let nextCallId = 1', 'let nextCallId = 1e9').replace(/^export .* from '.\\/(http|facilities).js'$/gm, '')], { type: 'text/javascript' }));
  const httpUrl = URL.createObjectURL(new Blob([httpSource.replace("'./index.js'", JSON.stringify(indexUrl))], { type: 'text/javascript' }));
  const { httpFetch } = await import(httpUrl);
  const get = way === 'httpFetch' ? httpFetch : (url) => fetch(url);
  async function timed(path, rounds, size) {
    const times = [];
    for (let round = 0; round < rounds; round++) {
      const start = performance.now();
      const text = await (await get(base + path)).text();
      times.push(performance.now() - start);
      if (text.length !== size) throw new Error(path + ': ' + text.length + ' characters, expected ' + size);
    }
    return times;
  }
  return { small: await timed('/small', smallRounds, 1024), large: await timed('/large', largeRounds, 20 * 1024 * 1024) };
})().then(done, (error) => done({ error: String(error) }));
`

async function runWay(way) {
  const sandbox = await makeSandbox(`bench-${way}`, { binary })
  let driven = null
  try {
    driven = await startDriven(sandbox)
    await driven.session.setScriptTimeout(600_000)
    const memory = watchPeakMemory(driven.program.child.pid)
    const sources = ['index.js', 'http.js'].map((name) => fs.readFileSync(path.join(frameSources, name), 'utf8'))
    const result = await driven.session.executeAsyncScript(
      PAGE_SCRIPT,
      [...sources, way, base, Number(values.small), Number(values.large)],
      600_000,
    )
    memory.sample()
    memory.stop()
    if (result.error) throw new Error(`${way}: ${result.error}`)
    return { ...result, peakMb: memory.peakMb() }
  } finally {
    await stopDriven(driven)
    await sandbox.remove()
  }
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)]
// The page's clock counts whole milliseconds, so a small body's mean tells more than its median.
const mean = (list) => list.reduce((sum, value) => sum + value, 0) / list.length
try {
  for (const way of ['httpFetch', 'fetch']) {
    const { small, large, peakMb } = await runWay(way)
    console.log(
      `${way.padEnd(9)} 1 KB median ${median(small).toFixed(1)} ms, mean ${mean(small).toFixed(2)} ms (${small.length} rounds)   ` +
        `20 MB median ${median(large).toFixed(0)} ms (${large.length} rounds)   peak memory ${peakMb.toFixed(0)} MB`,
    )
  }
} finally {
  server.close()
  server.closeAllConnections()
}
