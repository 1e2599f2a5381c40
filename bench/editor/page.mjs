// The Editor page with large documents. Run by hand (not a test):
//   xvfb-run -a -s "-screen 0 1280x800x24" node bench/editor/page.mjs build/tools/editor/native/larkspur_editor [repeats] [mixed|prose]
// - open: from the click on a row to the first frame after the WYSIWYG component shows the file's last line
//   (the file read through the native side, the component filled and laid out), for 100 KB and 1 MB files;
// - key: in the 100 KB document, from a real key press (sent to the X server) to the frame after the component
//   took the character (keys 300 ms apart), right after the open and once the document settled. Prints the
//   median and the spread;
// - leave: after each timed open, from the click on a small file's row to the frame that shows it (the large
//   document taken out of the component).
// BENCH_PARTS=open100k,keys,open1m (the default: all) picks the parts. The keys go through bench_key_sender (bench/editor, built with the rest; another
//   place: BENCH_KEY_SENDER=<path>), one process for the run, which answers the moment the server took each key.
import { spawn } from 'node:child_process'
import readline from 'node:readline'
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox, startDriven, startPlain, stopDriven } from '../../e2e/lib/program.mjs'
import { focusWindowTitled, startWindowManager } from '../../e2e/lib/x11.mjs'
import { waitFor } from '../../e2e/lib/wait.mjs'
import { EDITOR_TITLE, storedList, typeAtEnd } from '../../e2e/lib/editor_page.mjs'

const binary = path.resolve(process.argv[2] ?? 'build/tools/editor/native/larkspur_editor')
const repeats = Number(process.argv[3] ?? 5)
// Longer than the 1 MB goal many times over, shorter than the HTTP client's own limit on an answer.
const OPEN_LIMIT_MS = 120_000

const kind = process.argv[4] ?? 'mixed'
const parts = new Set((process.env.BENCH_PARTS ?? 'open100k,keys,open1m').split(','))
const keySenderPath = process.env.BENCH_KEY_SENDER ?? path.resolve(binary, '../../../../bench/editor/bench_key_sender')

// One key sender for the run: press(name) resolves with the wall-clock time at which the X server took the key.
function startKeySender(env) {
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

// A document repeated to the size: "mixed" blocks of a heading, a paragraph, a list, a table and code, or "prose",
// headings and paragraphs only.
function markdown(bytes, marker) {
  const prose = ['## A section heading', '', 'A paragraph with **bold**, *italic* and a few words more. 一行中文文字。'.repeat(4), '', ''].join('\n')
  const mixed = [
    '## A section heading',
    '',
    'A paragraph with **bold**, *italic*, `code` and a [link](https://example.invalid/). 一行中文文字。',
    '',
    '- first item',
    '- second item with `code`',
    '',
    '| a | b |',
    '| --- | --- |',
    '| 1 | 2 |',
    '',
    '```js',
    'const answer = 42',
    '```',
    '',
    '',
  ].join('\n')
  const block = kind === 'prose' ? prose : mixed
  return block.repeat(Math.ceil(bytes / Buffer.byteLength(block))).slice(0, bytes - marker.length - 2) + `\n${marker}\n`
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

function summary(values) {
  return `median ${median(values).toFixed(0)} ms (min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)}, n ${values.length})`
}

// Clicks the row in the page and answers the milliseconds until a frame shows the marker in the component.
function timeOpen(session, fileId, marker, limitMs) {
  return session.executeAsyncScript(
    `const [fileId, marker, done] = arguments;
     // the last block only: reading the whole text of a large document would cost more than what is measured
     const visibleText = () => Array.from(document.querySelectorAll('#vditor .vditor-reset'))
       .filter((e) => e.offsetParent !== null).map((e) => e.lastElementChild?.textContent ?? '').join('');
     const started = performance.now();
     document.querySelector('.fileRow[data-file-id="' + fileId + '"]').click();
     const check = () => {
       if (visibleText().includes(marker)) requestAnimationFrame(() => setTimeout(() => done(performance.now() - started)));
       else setTimeout(check, 5);
     };
     setTimeout(check, 0);`,
    [fileId, marker],
    limitMs,
  )
}

const sandbox = await makeSandbox('bench-editor-page', { binary })
const downloads = path.join(sandbox.folders.home, 'Downloads')
await fs.mkdir(downloads, { recursive: true })
const files = [
  { name: 'small.md', size: 200, marker: 'END-OF-SMALL' },
  { name: 'doc-100k.md', size: 100_000, marker: 'END-OF-100K' },
  { name: 'doc-1m.md', size: 1_000_000, marker: 'END-OF-1M' },
]
for (const file of files) await fs.writeFile(path.join(downloads, file.name), markdown(file.size, file.marker))
const stopWindowManager = await startWindowManager(sandbox.env)
const driven = await startDriven(sandbox)
try {
  const { session } = driven
  await session.setScriptTimeout(OPEN_LIMIT_MS)
  const listed = {}
  async function list(file) {
    const start = startPlain(sandbox, [path.join(downloads, file.name)])
    await start.waitForExit(30_000)
    const row = await waitFor(async () => (await storedList(session)).find((entry) => entry.FileName === file.name), {
      timeoutMs: 60_000,
      what: `${file.name} to be listed`,
    })
    listed[file.name] = row.FileID
    // the later start opens the row; wait for that before timing
    await timeOpen(session, row.FileID, file.marker, OPEN_LIMIT_MS)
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
  if (parts.has('open100k') || parts.has('keys')) await list(medium)
  if (parts.has('open100k')) await measureOpen(medium, repeats)

  // Key presses at the end of the 100 KB document: from the moment the key is sent to the X server to the frame
  // after the component took it (the page's clock and this process's are the same wall clock). Once right after
  // the open (the component still converts the opened document in the background), once after the document had
  // a few seconds to settle, as when a user reads before typing. The event's own time stamp is not used: under
  // this X server it runs on another clock.
  await session.executeScript(`
    window.__keyPainted = [];
    document.addEventListener('keydown', () => {
      requestAnimationFrame(() => setTimeout(() => window.__keyPainted.push(performance.timeOrigin + performance.now())));
    }, true);`)
  const keys = 'abcdefghijklmnopqrst'.slice(0, Math.max(10, repeats * 4))
  async function measureKeys(label, settleMs) {
    await timeOpen(session, listed[small.name], small.marker, OPEN_LIMIT_MS)
    await timeOpen(session, listed[medium.name], medium.marker, OPEN_LIMIT_MS)
    await typeAtEnd(session, '', sandbox.env)
    await new Promise((resolve) => setTimeout(resolve, settleMs))
    await focusWindowTitled(EDITOR_TITLE, sandbox.env)
    await session.executeScript('window.__keyPainted = []')
    const sent = []
    const sender = startKeySender(sandbox.env)
    try {
      for (const key of keys) {
        sent.push(await sender.press(key))
        await new Promise((resolve) => setTimeout(resolve, 300))
      }
    } finally {
      sender.stop()
    }
    const painted = await waitFor(async () => {
      const values = await session.executeScript('return window.__keyPainted')
      return values.length >= keys.length && values
    }, { timeoutMs: 60_000, what: 'the key presses to be measured' })
    console.log(`key  in doc-100k.md  ${label.padEnd(16)} ${summary(sent.map((at, index) => painted[index] - at))}`)
  }
  if (parts.has('keys')) {
    await measureKeys('right after open', 0)
    await measureKeys('settled (5 s)', 5000)
  }

  // The 1 MB file last: the first open through the later start is timed too, bounded.
  const started = Date.now()
  if (parts.has('open1m')) {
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
