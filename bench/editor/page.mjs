// The Editor page with large documents. Run by hand (not a test):
//   xvfb-run -a -s "-screen 0 1280x800x24" node bench/editor/page.mjs build/tools/editor/native/larkspur_editor [repeats] [mixed|prose] [keys]
// - open: from the click on a row to the first frame after the WYSIWYG component shows the file's last line
//   (the file read through the native side, the component filled and laid out), for 100 KB and 1 MB files;
// - key: in the 100 KB document, from a real key press (sent to the X server) to the frame after the component
//   took the character (keys 300 ms apart), right after the open and once the document settled. Prints the
//   median and the spread;
// - leave: after each timed open, from the click on the small file's row to the frame that shows it (the large
//   document taken out of the component). The keys go through bench_key_sender (bench/editor, built with the rest; another
//   place: BENCH_KEY_SENDER=<path>), one process for the run, which answers the moment the server took each key.
// With "keys" last, only the keys are timed (no open timings, no 1 MB file); with "pause" last, only the key typed
// after a pause: a key, a pause longer than the component's 800 ms before it reports the edit, then the key timed
// (it lands while the page handles that report), and the longest the page's main thread did not run a timer from
// the first key until the second key's own report is over.
// BENCH_KEYS_ALL=1 also prints each key's time in the order typed (a long first key shows as a falling row).
// With the keys, the CPU time the page's main thread and the whole web process used per key (read from /proc):
// steadier than the latency when the machine is shared, for comparing two builds.
// BENCH_PAGE_SCRIPT=<file>: script run in the page before the keys (probes of one's own); what it leaves in
// window.__benchReport (an object of numbers) is printed after each round of keys.
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox, startDriven, stopDriven } from '../../e2e/lib/program.mjs'
import { focusWindowTitled, startWindowManager } from '../../e2e/lib/x11.mjs'
import { waitFor } from '../../e2e/lib/wait.mjs'
import { EDITOR_TITLE, typeAtEnd } from '../../e2e/lib/editor_page.mjs'
import { listFile, markdown, summary, timeOpen } from './page_documents.mjs'
import { pageProcess, processCpuMs } from '../../e2e/lib/web_process.mjs'
import { startKeySender } from './key_sending.mjs'

const binary = path.resolve(process.argv[2] ?? 'build/tools/editor/native/larkspur_editor')
const repeats = Number(process.argv[3] ?? 5)
// Longer than the 1 MB goal many times over, shorter than the HTTP client's own limit on an answer.
const OPEN_LIMIT_MS = 120_000

const kind = process.argv[4] ?? 'mixed'
const keysOnly = process.argv[5] === 'keys'
const pauseOnly = process.argv[5] === 'pause'
// after the component's 800 ms, while the page handles its report
const PAUSE_MS = 900
// CPU time the program's web process has used so far, in ms: its main thread (the page's) and all its threads.
// Less moved by the machine's load than the latency. Null where /proc does not tell.
let webProcessId = null
function webProcessCpu() {
  try {
    webProcessId ??= pageProcess(driven.program.child.pid)
    return webProcessId ? processCpuMs(webProcessId) : null
  } catch {
    return null
  }
}

const sandbox = await makeSandbox('bench-editor-page', { binary })
const downloads = path.join(sandbox.folders.home, 'Downloads')
await fs.mkdir(downloads, { recursive: true })
const files = [
  { name: 'small.md', size: 200, marker: 'END-OF-SMALL' },
  { name: 'doc-100k.md', size: 100_000, marker: 'END-OF-100K' },
  { name: 'doc-1m.md', size: 1_000_000, marker: 'END-OF-1M' },
]
for (const file of files) await fs.writeFile(path.join(downloads, file.name), markdown(kind, file.size, file.marker))
const stopWindowManager = await startWindowManager(sandbox.env)
const driven = await startDriven(sandbox)
try {
  const { session } = driven
  await session.setScriptTimeout(OPEN_LIMIT_MS)
  const listed = {}
  async function list(file) {
    listed[file.name] = await listFile(sandbox, session, { ...file, path: path.join(downloads, file.name) }, OPEN_LIMIT_MS)
  }
  const [small, medium, large] = files
  async function measureOpen(file, rounds) {
    const times = []
    const leaves = []
    await timeOpen(session, listed[small.name], small.marker, OPEN_LIMIT_MS)
    for (let round = 0; round < rounds; round++) {
      times.push(await timeOpen(session, listed[file.name], file.marker, OPEN_LIMIT_MS))
      leaves.push(await timeOpen(session, listed[small.name], small.marker, OPEN_LIMIT_MS))
    }
    console.log(`open ${file.name.padEnd(12)} ${summary(times)}`)
    console.log(`leave ${file.name.padEnd(11)} ${summary(leaves)}`)
  }

  await list(small)
  await list(medium)
  if (!keysOnly && !pauseOnly) await measureOpen(medium, repeats)

  // Key presses at the end of the 100 KB document: from the moment the key is sent to the X server to the frame
  // after the component took it (the page's clock and this process's are the same wall clock). Once right after
  // the open (the component still converts the opened document in the background), once after the document had
  // a few seconds to settle, as when a user reads before typing. The event's own time stamp is not used: under
  // this X server it runs on another clock.
  if (process.env.BENCH_PAGE_SCRIPT) await session.executeScript(await fs.readFile(process.env.BENCH_PAGE_SCRIPT, 'utf8'))
  await session.executeScript(`
    window.__keyPainted = [];
    document.addEventListener('keydown', () => {
      requestAnimationFrame(() => setTimeout(() => window.__keyPainted.push(performance.timeOrigin + performance.now())));
    }, true);`)
  // what a probe script of one's own left in window.__benchReport, once per round
  async function printProbeReport() {
    const report = await session.executeScript('const report = window.__benchReport; window.__benchReport = undefined; return report')
    if (report) console.log(`  probe: ${JSON.stringify(report)}`)
  }
  const keys = 'abcdefghijklmnopqrst'.slice(0, Math.max(10, repeats * 4))
  async function measureKeys(label, settleMs) {
    await timeOpen(session, listed[small.name], small.marker, OPEN_LIMIT_MS)
    await timeOpen(session, listed[medium.name], medium.marker, OPEN_LIMIT_MS)
    await typeAtEnd(session, '', sandbox.env)
    await new Promise((resolve) => setTimeout(resolve, settleMs))
    await focusWindowTitled(EDITOR_TITLE, sandbox.env)
    await session.executeScript('window.__keyPainted = []')
    const sent = []
    const sender = startKeySender(sandbox.env, binary)
    const cpuBefore = webProcessCpu()
    try {
      for (const key of keys) {
        sent.push(await sender.press(key))
        await new Promise((resolve) => setTimeout(resolve, 300))
      }
    } finally {
      sender.stop()
    }
    const cpuAfter = webProcessCpu()
    const painted = await waitFor(async () => {
      const values = await session.executeScript('return window.__keyPainted')
      return values.length >= keys.length && values
    }, { timeoutMs: 60_000, what: 'the key presses to be measured' })
    console.log(`key  in doc-100k.md  ${label.padEnd(16)} ${summary(sent.map((at, index) => painted[index] - at))}`)
    if (cpuBefore && cpuAfter) {
      const perKey = (field) => ((cpuAfter[field] - cpuBefore[field]) / keys.length).toFixed(0)
      console.log(`  CPU per key: the page's main thread ${perKey('main')} ms, the web process ${perKey('all')} ms`)
    }
    await printProbeReport()
    if (process.env.BENCH_KEYS_ALL) console.log(`  each key, in order: ${sent.map((at, index) => (painted[index] - at).toFixed(0)).join(" ")} ms`)
  }
  // A key, a pause, the timed key; the longest gap between the page's timer ticks over the round.
  async function measurePause(rounds) {
    await timeOpen(session, listed[small.name], small.marker, OPEN_LIMIT_MS)
    await timeOpen(session, listed[medium.name], medium.marker, OPEN_LIMIT_MS)
    await typeAtEnd(session, '', sandbox.env)
    await new Promise((resolve) => setTimeout(resolve, 5000))
    await focusWindowTitled(EDITOR_TITLE, sandbox.env)
    const delays = []
    const stalls = []
    const sender = startKeySender(sandbox.env, binary)
    try {
      for (let round = 0; round < rounds; round++) {
        await session.executeScript(`
          window.__keyPainted = [];
          window.__longestGap = 0;
          let last = performance.now();
          window.__ticking = true;
          const tick = () => {
            const now = performance.now();
            window.__longestGap = Math.max(window.__longestGap, now - last);
            last = now;
            if (window.__ticking) setTimeout(tick, 4);
          };
          setTimeout(tick, 4);`)
        await sender.press('x')
        // the pause counts from the frame that showed the first key: the component's 800 ms start after its handling
        await waitFor(async () => (await session.executeScript('return window.__keyPainted')).length >= 1, {
          timeoutMs: 60_000,
          what: 'the first key to be shown',
          intervalMs: 10,
        })
        await new Promise((resolve) => setTimeout(resolve, PAUSE_MS))
        const sent = await sender.press('y')
        const painted = await waitFor(async () => {
          const values = await session.executeScript('return window.__keyPainted')
          return values.length >= 2 && values
        }, { timeoutMs: 60_000, what: 'the key after the pause to be measured' })
        delays.push(painted[1] - sent)
        // the second key's own report and what follows it
        await new Promise((resolve) => setTimeout(resolve, 3000))
        stalls.push(await session.executeScript('window.__ticking = false; return window.__longestGap'))
      }
    } finally {
      sender.stop()
    }
    console.log(`key  in doc-100k.md  after ${PAUSE_MS} ms pause ${summary(delays)}`)
    console.log(`longest main-thread stall per round ${summary(stalls)}`)
    await printProbeReport()
  }
  if (pauseOnly) {
    await measurePause(repeats)
  } else {
    await measureKeys('right after open', 0)
    await measureKeys('settled (5 s)', 5000)
  }
  if (!keysOnly && !pauseOnly) {
    // The 1 MB file last: the first open through the later start is timed too, bounded.
    const started = Date.now()
    try {
      await list(large)
      console.log(`open ${large.name.padEnd(12)} first open (later start to shown) ${Date.now() - started} ms`)
      await measureOpen(large, Math.min(repeats, 3))
    } catch (error) {
      console.log(`open ${large.name.padEnd(12)} not shown within ${OPEN_LIMIT_MS / 1000} s (${error.message.split('\n')[0]})`)
    }
  }
} finally {
  await stopDriven(driven).catch(() => {})
  await stopWindowManager()
  await sandbox.remove()
}
