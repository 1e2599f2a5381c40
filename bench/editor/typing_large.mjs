// Typing into one very large document (a changelog repeated to 10 MB by default) on the Editor page: how long each
// key takes to show and how much memory the page's web process holds meanwhile. Run by hand (not a test):
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
//     node bench/editor/typing_large.mjs build/tools/editor/native/larkspur_editor [bytes] [keys]
// The document is listed by a later start (which opens it); then `keys` characters (8 by default) are typed at its
// end through bench_key_sender, 300 ms apart, each timed from the moment the X server took it to the frame after
// the page took it; then the page is given until its draft of the edit is stored. Prints each key's time, the
// time until the draft, and the web process's resident memory: after the open, and its peak over the typing and
// the draft. The machine is shared: once the web process holds more than BENCH_MEMORY_LIMIT_MB (6000 by
// default), or a key or the draft takes longer than its bound, the run stops and says so.
// BENCH_PAGE_SCRIPT=<file>: script run in the page before the keys (probes of one's own); what it leaves in
// window.__benchReport is printed at the end.
import fs from 'node:fs'
import path from 'node:path'
import { makeSandbox, startDriven, startPlain, stopDriven } from '../../e2e/lib/program.mjs'
import { focusWindowTitled, startWindowManager } from '../../e2e/lib/x11.mjs'
import { waitFor } from '../../e2e/lib/wait.mjs'
import { EDITOR_TITLE, SHOWN_AREA, storedList, typeAtEnd } from '../../e2e/lib/editor_page.mjs'
import { pageProcess } from '../../e2e/lib/web_process.mjs'
import { summary } from './page_documents.mjs'
import { startKeySender } from './key_sending.mjs'

const binary = path.resolve(process.argv[2] ?? 'build/tools/editor/native/larkspur_editor')
const bytes = Number(process.argv[3] ?? 10_000_000)
const keyCount = Number(process.argv[4] ?? 8)
const memoryLimitMb = Number(process.env.BENCH_MEMORY_LIMIT_MB ?? 6000)
const OPEN_LIMIT_MS = 1_500_000
const KEY_LIMIT_MS = 60_000
const DRAFT_LIMIT_MS = 120_000
const MARKER = 'END-OF-CHANGELOG'

// A changelog of releases, each with a heading, dated sections and items, repeated to `size` bytes.
function changelog(size) {
  const release = (number) => [
    `## [1.${number}.0] - 2024-03-${String((number % 28) + 1).padStart(2, '0')}`,
    '',
    '### Added',
    '',
    `- Support for \`--watch\` in the build command ([#${1000 + number}](https://example.invalid/pull/${1000 + number}))`,
    '- A **new** option to keep *comments* in the output.',
    '',
    '### Fixed',
    '',
    '- Paths with spaces on every platform.',
    '- The cache is cleared after an upgrade. 缓存在升级后清空。',
    '',
    '',
  ].join('\n')
  const parts = ['# Changelog', '', '']
  let length = 0
  for (let number = 0; length < size; number++) {
    const text = release(number)
    parts.push(text)
    length += Buffer.byteLength(text)
  }
  return parts.join('\n').slice(0, size - MARKER.length - 2) + `\n${MARKER}\n`
}

function residentMb(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8')
    return Number(status.match(/^VmRSS:\s+(\d+) kB/m)[1]) / 1024
  } catch {
    return 0
  }
}

// Samples the web process's resident memory; `over` is set once it passes the limit (the program is then ended).
function watchMemory(pid, onOver) {
  const watch = { peak: 0, over: false }
  const timer = setInterval(() => {
    const now = residentMb(pid)
    watch.peak = Math.max(watch.peak, now)
    if (now > memoryLimitMb && !watch.over) {
      watch.over = true
      onOver()
    }
  }, 100)
  watch.stop = () => clearInterval(timer)
  return watch
}

const sandbox = await makeSandbox('bench-typing-10m', { binary })
const downloads = path.join(sandbox.folders.home, 'Downloads')
fs.mkdirSync(downloads, { recursive: true })
const file = { name: 'changelog.md', marker: MARKER, path: path.join(downloads, 'changelog.md') }
fs.writeFileSync(file.path, changelog(bytes))
const stopWindowManager = await startWindowManager(sandbox.env)
const driven = await startDriven(sandbox)
let watch = null
try {
  const { session } = driven
  const opening = Date.now()
  // listed by a later start; shown once the component's last block holds the marker (asked again and again: one
  // long wait would outlast the HTTP client's own limit on an answer)
  await startPlain(sandbox, [file.path]).waitForExit(30_000)
  const fileId = (await waitFor(async () => (await storedList(session)).find((entry) => entry.FileName === file.name), {
    timeoutMs: 300_000,
    intervalMs: 2000,
    what: 'the document to be listed',
  })).FileID
  await waitFor(() => session.executeScript(`return (${SHOWN_AREA})?.lastElementChild?.textContent.includes(arguments[0]) ?? false`, [MARKER]), {
    timeoutMs: OPEN_LIMIT_MS,
    intervalMs: 2000,
    what: 'the document to be shown',
  })
  console.log(`document ${(bytes / 1e6).toFixed(1)} MB listed and shown in ${((Date.now() - opening) / 1000).toFixed(1)} s`)
  const webPid = await waitFor(async () => pageProcess(driven.program.child.pid), { timeoutMs: 10_000, what: 'the web process' })
  // the document settles (the converter threads, the fill's snapshot) before typing, as when a user reads first
  await new Promise((resolve) => setTimeout(resolve, 5000))
  console.log(`web process resident after the open: ${residentMb(webPid).toFixed(0)} MB`)
  watch = watchMemory(webPid, () => driven.program.child.kill('SIGKILL'))
  if (process.env.BENCH_PAGE_SCRIPT) await session.executeScript(fs.readFileSync(process.env.BENCH_PAGE_SCRIPT, 'utf8'))

  await session.executeScript(`
    window.__keyPainted = [];
    document.addEventListener('keydown', () => {
      requestAnimationFrame(() => setTimeout(() => window.__keyPainted.push(performance.timeOrigin + performance.now())));
    }, true);`)
  await typeAtEnd(session, '', sandbox.env)
  await focusWindowTitled(EDITOR_TITLE, sandbox.env)
  const sender = startKeySender(sandbox.env, binary)
  const times = []
  try {
    for (const key of 'abcdefghijklmnopqrstuvwxyz'.slice(0, keyCount)) {
      const sent = await sender.press(key)
      const painted = await waitFor(async () => (await session.executeScript('return window.__keyPainted'))[times.length], {
        timeoutMs: KEY_LIMIT_MS,
        intervalMs: 20,
        what: `key ${times.length + 1} to be shown`,
      })
      times.push(painted - sent)
      await new Promise((resolve) => setTimeout(resolve, 300))
    }
  } finally {
    sender.stop()
  }
  console.log(`keys: ${summary(times)}; each in order: ${times.map((t) => t.toFixed(0)).join(' ')} ms`)
  const typed = Date.now()
  await waitFor(async () => (await storedList(session)).find((row) => row.FileID === fileId)?.NeedSave === true, {
    timeoutMs: DRAFT_LIMIT_MS,
    intervalMs: 200,
    what: 'the draft of the edit',
  })
  console.log(`draft stored ${((Date.now() - typed) / 1000).toFixed(1)} s after the last key`)
  // what the page does after the draft (the converter threads, freed memory) stays in the peak
  await new Promise((resolve) => setTimeout(resolve, 10_000))
  if (process.env.BENCH_PAGE_SCRIPT) console.log(`probe: ${JSON.stringify(await session.executeScript('return window.__benchReport ?? null'))}`)
  console.log(`web process resident: peak ${watch.peak.toFixed(0)} MB over the typing and the draft, now ${residentMb(webPid).toFixed(0)} MB`)
} catch (error) {
  if (watch?.over) console.log(`stopped: the web process held more than ${memoryLimitMb} MB (peak seen ${watch.peak.toFixed(0)} MB)`)
  else console.log(`stopped: ${error.message.split('\n')[0]}${watch ? ` (peak seen ${watch.peak.toFixed(0)} MB)` : ''}`)
  process.exitCode = 1
} finally {
  watch?.stop()
  await stopDriven(driven).catch(() => {})
  await stopWindowManager()
  await sandbox.remove()
}
