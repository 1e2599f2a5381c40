// Start-up benchmark: the launcher against a bare WebKitGTK window that loads the same front end.
// Measures, per run, the time from process start to the page's first show_main_window, and the peak memory of the
// program with its web processes (the sum of each process's peak resident size). Prints the median and the
// spread of each and the ratios.
//
// All runs share one long-lived X server, as on a desktop: the benchmark starts its own Xvfb (or uses --display).
// Every run gets a fresh HOME; the WebKit helper processes that outlive a run are waited for (and killed after
// a grace time) before its HOME is removed and the next run starts.
//
// usage: node bench/startup/run.mjs [--build build] [--dist DIR] [--runs 20] [--display :N] [--trace]
//   --trace  runs the launcher with LARKSPUR_TRACE=1 and prints the phases of every start, fastest first
//   --only bare|launcher  runs one of the two
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { parseArgs } from 'node:util'
import { watchPeakMemory } from '../lib/peak_memory.mjs'

const { values } = parseArgs({
  options: {
    build: { type: 'string', default: 'build' },
    dist: { type: 'string', default: 'launcher/web/app/dist' },
    runs: { type: 'string', default: '20' },
    display: { type: 'string' },
    trace: { type: 'boolean', default: false },
    only: { type: 'string' },
  },
})
const runs = Number(values.runs)
const launcher = path.resolve(values.build, 'bench/startup/bench_startup_launcher')
const bare = path.resolve(values.build, 'bench/startup/bench_startup_bare')
for (const binary of [launcher, bare]) {
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: cmake --build ${values.build} --target bench_startup`)
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// Homes of runs not yet cleaned up, and the X server, are removed however the benchmark ends.
const liveHomes = new Set()
let xServer = null
function cleanUpAtExit() {
  for (const home of liveHomes) {
    for (const pid of processesWithHome(home)) killQuietly(pid)
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 })
  }
  if (xServer) killQuietly(xServer.pid)
}
process.on('exit', cleanUpAtExit)
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(130))

function killQuietly(pid) {
  try {
    process.kill(pid, 'SIGKILL')
  } catch {
    // gone already
  }
}

function startXServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    })
    let text = ''
    server.stdio[3].on('data', (chunk) => {
      text += chunk.toString()
      if (text.includes('\n')) resolve({ server, display: `:${text.trim()}` })
    })
    server.on('error', reject)
    server.on('exit', (code) => reject(new Error(`Xvfb ended with code ${code} before it was ready`)))
  })
}

// The processes of one run, found by the run's own HOME in their environment: the web and network processes
// are re-parented when the program ends before them.
function processesWithHome(home) {
  const marker = `\0HOME=${home}\0`
  const found = []
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      if (`\0${fs.readFileSync(`/proc/${entry}/environ`, 'latin1')}`.includes(marker)) found.push(Number(entry))
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return found
}

async function waitForStragglers(home, graceMs) {
  const deadline = performance.now() + graceMs
  let left = processesWithHome(home)
  while (left.length > 0 && performance.now() < deadline) {
    await sleep(50)
    left = processesWithHome(home)
  }
  const killed = left.length
  for (const pid of left) killQuietly(pid)
  while (left.length > 0) {
    await sleep(20)
    left = processesWithHome(home)
  }
  return killed
}

let strayKilled = 0

async function runOnce(command, args, display, trace) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'larkspur-bench-'))
  liveHomes.add(home)
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  }
  if (trace) env.LARKSPUR_TRACE = '1'
  else delete env.LARKSPUR_TRACE
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 })
  try {
    const outcome = await new Promise((resolve) => {
      const startedWallMs = performance.timeOrigin + performance.now()
      const started = performance.now()
      const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] })
      let startupMs = null
      let errors = ''
      const memory = watchPeakMemory(child.pid)
      const limit = setTimeout(() => child.kill('SIGKILL'), 60_000)
      child.stdout.on('data', (chunk) => {
        if (startupMs === null && chunk.toString().includes('ready')) {
          startupMs = performance.now() - started
          // Sample once more just before the program ends by itself (it ends 3 s after ready).
          setTimeout(memory.sample, 2500)
        }
      })
      child.stderr.on('data', (chunk) => (errors += chunk.toString()))
      child.on('exit', () => {
        memory.stop()
        clearTimeout(limit)
        const phases = errors
          .split('\n')
          .map((line) => line.match(/^larkspur-trace (\S+) \S+ (.*)$/))
          .filter(Boolean)
          .map(([, wall, phase]) => ({ ms: Number(wall) * 1000 - startedWallMs, phase }))
        const peakMb = memory.peakMb()
        resolve({ startupMs, peakMb, phases, errors: errors.replace(/^larkspur-trace .*\n/gm, '') })
      })
    })
    if (outcome.startupMs === null) throw new Error(`${command} never reported ready:\n${outcome.errors}`)
    return outcome
  } finally {
    strayKilled += await waitForStragglers(home, 5000)
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 })
    liveHomes.delete(home)
  }
}

function quantile(list, q) {
  const sorted = [...list].sort((a, b) => a - b)
  const position = (sorted.length - 1) * q
  const below = Math.floor(position)
  const above = Math.min(below + 1, sorted.length - 1)
  return sorted[below] + (sorted[above] - sorted[below]) * (position - below)
}

function describe(list) {
  const p10 = quantile(list, 0.1)
  const p90 = quantile(list, 0.9)
  return {
    median: quantile(list, 0.5),
    min: Math.min(...list),
    max: Math.max(...list),
    p10,
    p90,
    spread: p90 - p10,
  }
}

let display = values.display
if (!display) {
  const started = await startXServer()
  xServer = started.server
  display = started.display
}

const results = { launcher: [], bare: [] }
for (let run = 0; run < runs; run++) {
  if (values.only !== 'launcher') results.bare.push(await runOnce(bare, [path.resolve(values.dist)], display, values.trace))
  if (values.only !== 'bare') results.launcher.push(await runOnce(launcher, [], display, values.trace))
  process.stdout.write('.')
}
process.stdout.write('\n')

const ms = (value) => value.toFixed(0).padStart(5)
const measured = Object.keys(results).filter((name) => results[name].length > 0)
const startup = {}
const memory = {}
for (const name of measured) {
  startup[name] = describe(results[name].map((r) => r.startupMs))
  memory[name] = describe(results[name].map((r) => r.peakMb))
}
console.log(`runs: ${runs} each on one X server (${display}); start-up in ms, spread = 90th - 10th percentile`)
console.log('             median   min   p10   p90   max  spread | peak memory MB (median)')
for (const name of measured) {
  const s = startup[name]
  const label = name === 'bare' ? 'bare window' : 'launcher   '
  console.log(`${label}   ${ms(s.median)} ${ms(s.min)} ${ms(s.p10)} ${ms(s.p90)} ${ms(s.max)}   ${ms(s.spread)} | ${memory[name].median.toFixed(0)}`)
}
for (const name of measured) {
  const sorted = results[name].map((r) => r.startupMs).sort((a, b) => a - b)
  console.log(`${name} starts, sorted: ${sorted.map((v) => v.toFixed(0)).join(' ')}`)
}
if (measured.length === 2) {
  const verdict = (ratio, goal) => `${ratio.toFixed(2)} (goal <= ${goal.toFixed(2)}): ${ratio <= goal ? 'met' : 'NOT met'}`
  console.log(`start-up ratio ${verdict(startup.launcher.median / startup.bare.median, 1.3)}`)
  console.log(`spread ratio   ${verdict(startup.launcher.spread / Math.max(startup.bare.spread, 1), 1.3)}`)
  console.log(`memory ratio   ${verdict(memory.launcher.median / memory.bare.median, 1.2)}`)
}
if (strayKilled > 0) console.log(`helper processes still running 5 s after their program ended, killed: ${strayKilled}`)

// With --trace: one row per start (fastest first), one column per phase, ms since the spawn.
for (const program of values.trace ? measured : []) {
  const byTime = [...results[program]].sort((a, b) => a.startupMs - b.startupMs)
  const columns = []
  for (const run of byTime) {
    for (const { phase } of run.phases) {
      const name = phase.replace(/^file request .*\/assets\/([^-.]+).*$/, 'file $1').replace(/^file request .*$/, 'file /')
      if (!columns.includes(name)) columns.push(name)
    }
  }
  console.log(`\n${program} phases, ms since spawn (first occurrence), one start per line, fastest first:`)
  columns.forEach((name, index) => console.log(`  c${index + 1} = ${name}`))
  console.log(columns.map((_, index) => `c${index + 1}`.padStart(6)).join(''))
  for (const run of byTime) {
    const firstAt = new Map()
    for (const { ms: at, phase } of run.phases) {
      const name = phase.replace(/^file request .*\/assets\/([^-.]+).*$/, 'file $1').replace(/^file request .*$/, 'file /')
      if (!firstAt.has(name)) firstAt.set(name, at)
    }
    console.log(columns.map((name) => (firstAt.has(name) ? firstAt.get(name).toFixed(0) : '-').padStart(6)).join(''))
  }
}
