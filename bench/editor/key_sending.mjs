// Key presses for the Editor page benchmarks through bench_key_sender (bench/editor, built with the rest; another
// place: BENCH_KEY_SENDER=<path>), one process for a run, which answers the moment the X server took each key.
import { spawn } from 'node:child_process'
import path from 'node:path'
import readline from 'node:readline'

// One key sender for the run, found in the build that holds `binary` (the editor): press(name) resolves with the
// wall-clock time at which the X server took the key.
export function startKeySender(env, binary) {
  const keySenderPath = process.env.BENCH_KEY_SENDER ?? path.resolve(binary, '../../../../bench/editor/bench_key_sender')
  const child = spawn(keySenderPath, [], { env, stdio: ['pipe', 'pipe', 'inherit'] })
  const answers = readline.createInterface({ input: child.stdout })
  const waiting = []
  answers.on('line', (line) => {
    const next = waiting.shift()
    if (!next) return
    if (line.startsWith('error')) next.reject(new Error(line))
    else next.resolve(Number(line))
  })
  return {
    press: (name) => new Promise((resolve, reject) => {
      waiting.push({ resolve, reject })
      child.stdin.write(name + '\n')
    }),
    stop: () => child.stdin.end(),
  }
}
