// Reading and writing Markdown files from the editor's page, against cat and cp. Run by hand (not a test):
//   xvfb-run -a node bench/editor/run.mjs build/tools/editor/native/larkspur_editor
// For 1 MB and 50 MB files: the page's read_text_file_absolute and write_text_file_absolute (call to answer,
// the text included), the same through the file-system facility (fs.readTextFile of the page side), and the
// ratio to `cat file > /dev/null` and `cp file copy`. Each figure is the median of the rounds; the page touches
// the middle of each text read, so a text is counted whole. BENCH_SIZES=<bytes>,... picks the sizes;
// BENCH_TRACE=1 prints the program's trace lines.
import { execFileSync } from 'node:child_process'
import fs from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { pageClientScript } from '../../e2e/lib/bridge.mjs'
import { makeSandbox, startDriven, stopDriven } from '../../e2e/lib/program.mjs'

const binary = path.resolve(process.argv[2] ?? 'build/tools/editor/native/larkspur_editor')
const repeats = Number(process.argv[3] ?? 3)

function markdown(bytes) {
  const line = '- 一行 Markdown text with **bold** and `code`, 0123456789\n'
  return line.repeat(Math.ceil(bytes / Buffer.byteLength(line))).slice(0, bytes)
}

// Times one call in the page, made through the page package as the editor makes it: from sending it to the
// answer's text in hand. Answers the milliseconds, and the length of the text read (or null).
async function timeInPage(session, script, args) {
  return session.executeAsyncScript(
    `${await pageClientScript()}
     const [args, done] = arguments;
     const call = window.__e2eFrame.invoke;
     (async () => { ${script} })().then(done, (error) => done({ error: String(error) }));`,
    [args],
    120_000,
  )
}

function timeCommand(command, args) {
  const started = process.hrtime.bigint()
  execFileSync(command, args, { stdio: ['ignore', 'ignore', 'inherit'], shell: false })
  return Number(process.hrtime.bigint() - started) / 1e6
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

// The program traces every stall of its main thread past 100 ms ("main thread blocked <ms> ms").
process.env.LARKSPUR_TRACE = '1'
function longestBlock(stderr) {
  const blocks = [...stderr.matchAll(/main thread blocked (\d+) ms/g)].map((match) => Number(match[1]))
  return blocks.length ? Math.max(...blocks) : 0
}

const sandbox = await makeSandbox('bench-editor', { binary })
const downloads = path.join(sandbox.folders.home, 'Downloads')
await fs.mkdir(downloads, { recursive: true })
const driven = await startDriven(sandbox)
try {
  const { session } = driven
  console.log('size    | read cmd | fs read | write cmd | cat   | cp    | read/cat | write/cp | main block (ms, >100 only)')
  for (const size of (process.env.BENCH_SIZES ?? "1000000,50000000").split(",").map(Number)) {
    driven.program.stderr = ''
    const file = path.join(downloads, `bench-${size}.md`)
    const copy = path.join(downloads, `copy-${size}.md`)
    await fs.writeFile(file, markdown(size))
    const reads = []
    const fsReads = []
    const writes = []
    const cats = []
    const cps = []
    for (let round = 0; round < repeats; round++) {
      const read = await timeInPage(
        session,
        `const t = performance.now(); const text = await call('read_text_file_absolute', { path: args.file });
         text.charCodeAt(text.length >> 1); window.__benchText = text; return { ms: performance.now() - t, length: text.length };`,
        { file },
      )
      if (read.error) throw new Error(read.error)
      reads.push(read.ms)
      const viaFs = await timeInPage(
        session,
        `const t = performance.now(); const text = await call('plugin:fs|read_text_file', { path: args.file });
         text.charCodeAt(text.length >> 1); return { ms: performance.now() - t, length: text.length };`,
        { file },
      )
      if (viaFs.error) throw new Error(viaFs.error)
      fsReads.push(viaFs.ms)
      const write = await timeInPage(
        session,
        `const t = performance.now(); await call('write_text_file_absolute', { path: args.copy, content: window.__benchText });
         return { ms: performance.now() - t };`,
        { copy },
      )
      if (write.error) throw new Error(write.error)
      writes.push(write.ms)
      cats.push(timeCommand('sh', ['-c', `cat "$0" > /dev/null`, file]))
      cps.push(timeCommand('cp', [file, copy + '.cp']))
    }
    if (!(await fs.readFile(file)).equals(await fs.readFile(copy))) throw new Error('the written copy differs')
    const row = [median(reads), median(fsReads), median(writes), median(cats), median(cps)]
    console.log(
      `${String(size / 1e6).padStart(4)} MB | ${row.map((ms) => ms.toFixed(1).padStart(7)).join(' | ')} | ` +
        `${(row[0] / row[3]).toFixed(1).padStart(8)} | ${(row[2] / row[4]).toFixed(1).padStart(8)} | ` +
        `${String(longestBlock(driven.program.stderr)).padStart(9)}`,
    )
  }
  if (process.env.BENCH_TRACE) console.log(driven.program.stderr.split('\n').filter((l) => l.includes('larkspur-trace')).join('\n'))
  console.log(`load average: ${os.loadavg().map((load) => load.toFixed(2)).join(' ')}`)
} finally {
  await stopDriven(driven).catch(() => {})
  await sandbox.remove()
}
