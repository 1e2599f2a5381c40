// Start-up benchmark: the launcher against a bare WebKitGTK window that loads the same front end.
// Measures, per run, the time from process start to the page's first show_main_window, and the peak memory of the
// program with its web processes (the sum of each process's peak resident size). Prints medians and the ratios.
//
// usage: xvfb-run -a -s "-screen 0 1280x800x24" node bench/startup/run.mjs [--build build] [--dist DIR] [--runs 7]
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
    runs: { type: 'string', default: '7' },
  },
})
const runs = Number(values.runs)
const launcher = path.resolve(values.build, 'bench/startup/bench_startup_launcher')
const bare = path.resolve(values.build, 'bench/startup/bench_startup_bare')
for (const binary of [launcher, bare]) {
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: cmake --build ${values.build} --target bench_startup`)
}

function runOnce(command, args) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'larkspur-bench-'))
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  }
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 })
  return new Promise((resolve, reject) => {
    const started = performance.now()
    const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'inherit'] })
    let startupMs = null
    const memory = watchPeakMemory(child.pid)
    const limit = setTimeout(() => child.kill('SIGKILL'), 60_000)
    child.stdout.on('data', (chunk) => {
      if (startupMs === null && chunk.toString().includes('ready')) startupMs = performance.now() - started
    })
    child.on('exit', () => {
      memory.stop()
      clearTimeout(limit)
      fs.rmSync(home, { recursive: true, force: true })
      if (startupMs === null) reject(new Error(`${command} never reported ready`))
      else resolve({ startupMs, peakMb: memory.peakMb() })
    })
    // Sample once more just before the program ends by itself (it ends 3 s after ready).
    child.stdout.on('data', () => setTimeout(memory.sample, 2500))
  })
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)]
const results = { launcher: [], bare: [] }
for (let run = 0; run < runs; run++) {
  results.bare.push(await runOnce(bare, [path.resolve(values.dist)]))
  results.launcher.push(await runOnce(launcher, []))
  process.stdout.write('.')
}
process.stdout.write('\n')

const summary = {}
for (const [name, list] of Object.entries(results)) {
  summary[name] = { startupMs: median(list.map((r) => r.startupMs)), peakMb: median(list.map((r) => r.peakMb)) }
}
const startupRatio = summary.launcher.startupMs / summary.bare.startupMs
const memoryRatio = summary.launcher.peakMb / summary.bare.peakMb
console.log(`runs: ${runs} each (medians)`)
console.log(`bare window: start-up ${summary.bare.startupMs.toFixed(0)} ms, peak memory ${summary.bare.peakMb.toFixed(0)} MB`)
console.log(`launcher:    start-up ${summary.launcher.startupMs.toFixed(0)} ms, peak memory ${summary.launcher.peakMb.toFixed(0)} MB`)
console.log(`start-up ratio ${startupRatio.toFixed(2)} (goal <= 1.30): ${startupRatio <= 1.3 ? 'met' : 'NOT met'}`)
console.log(`memory ratio   ${memoryRatio.toFixed(2)} (goal <= 1.20): ${memoryRatio <= 1.2 ? 'met' : 'NOT met'}`)
