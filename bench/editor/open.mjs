// Opening one document on the Editor page, alone and quicker to run than page.mjs. Run by hand (not a test):
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
//     node bench/editor/open.mjs build/tools/editor/native/larkspur_editor [repeats] [mixed|prose] [bytes]
// Times, as page.mjs does, the click on the row to the first frame after the component shows the file's last
// line, alternating with a small file; then the time until the document settled (no layout-changing work left:
// the frame after two quiet animation frames with no change to the editing area's markup), and the time to leave
// it (the small file's open after it, until shown). Prints medians.
// BENCH_PAGE_SCRIPT=<file>: script run in the page before the opens (probes of one's own); what it leaves in
// window.__benchReport (an object of numbers, refilled per open) is printed per open.
// BENCH_CHANGED=1: the document's first line changes before each open, so that every open converts a text the
// page has not seen (without it, the opens after the first are of a document the page opened before).
// BENCH_IDLE_MS=<ms>: the page rests this long before each open of the document, as a user who reads a while
// before opening the next file (memory the last open freed has gone back to the system by then).
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox, startDriven, stopDriven } from '../../e2e/lib/program.mjs'
import { startWindowManager } from '../../e2e/lib/x11.mjs'
import { SHOWN_AREA } from '../../e2e/lib/editor_page.mjs'
import { listFile, markdown, median, summary, timeOpen } from './page_documents.mjs'

const binary = path.resolve(process.argv[2] ?? 'build/tools/editor/native/larkspur_editor')
const repeats = Number(process.argv[3] ?? 5)
const kind = process.argv[4] ?? 'mixed'
const bytes = Number(process.argv[5] ?? 100_000)
const LIMIT_MS = 120_000

const sandbox = await makeSandbox('bench-editor-open', { binary })
const downloads = path.join(sandbox.folders.home, 'Downloads')
await fs.mkdir(downloads, { recursive: true })
const small = { name: 'small.md', marker: 'END-OF-SMALL', content: markdown(kind, 200, 'END-OF-SMALL') }
const large = { name: `doc-${bytes}.md`, marker: 'END-OF-DOC', content: markdown(kind, bytes, 'END-OF-DOC') }
for (const file of [small, large]) await fs.writeFile(path.join(downloads, file.name), file.content)
const stopWindowManager = await startWindowManager(sandbox.env)
const driven = await startDriven(sandbox)
try {
  const { session } = driven
  await session.setScriptTimeout(LIMIT_MS)
  const ids = {}
  for (const file of [small, large]) ids[file.name] = await listFile(sandbox, session, { ...file, path: path.join(downloads, file.name) }, LIMIT_MS)
  if (process.env.BENCH_PAGE_SCRIPT) await session.executeScript(await fs.readFile(process.env.BENCH_PAGE_SCRIPT, 'utf8'))
  const shown = []
  const settled = []
  const left = []
  for (let round = 0; round < repeats; round++) {
    const leaving = await timeOpen(session, ids[small.name], small.marker, LIMIT_MS)
    // the small file's open takes the large document out of the component, except the first time
    if (round > 0) left.push(leaving)
    if (process.env.BENCH_CHANGED === '1') await fs.writeFile(path.join(downloads, large.name), `# Open ${round}\n\n${large.content}`)
    if (process.env.BENCH_IDLE_MS) await new Promise((resolve) => setTimeout(resolve, Number(process.env.BENCH_IDLE_MS)))
    await session.executeScript('window.__benchReport = {}')
    shown.push(await timeOpen(session, ids[large.name], large.marker, LIMIT_MS))
    settled.push(await timeSettled(session))
    const report = await session.executeScript('return window.__benchReport')
    const probes = Object.entries(report ?? {}).map(([name, value]) => `${name} ${Math.round(value)}`).join(', ')
    console.log(`open ${round + 1}: shown ${shown.at(-1).toFixed(0)} ms, settled ${settled.at(-1).toFixed(0)} ms later${probes ? `; ${probes}` : ''}`)
  }
  console.log(`open ${kind} ${large.name}: shown ${summary(shown)}; settled later ${summary(settled)}`)
  left.push(await timeOpen(session, ids[small.name], small.marker, LIMIT_MS))
  console.log(`leave ${kind} ${large.name} (the small file's open after it): ${summary(left)}`)
  console.log(`median shown ${median(shown).toFixed(0)} ms`)
} finally {
  await stopDriven(driven).catch(() => {})
  await stopWindowManager()
  await sandbox.remove()
}

// Milliseconds from now until the editing area's markup stayed the same over two animation frames.
function timeSettled(session) {
  return session.executeAsyncScript(
    `const done = arguments[0];
     const area = ${SHOWN_AREA};
     const started = performance.now();
     let changed = performance.now();
     const observer = new MutationObserver(() => { changed = performance.now() });
     observer.observe(area, { subtree: true, childList: true, attributes: true, characterData: true });
     let quiet = 0;
     const frame = () => {
       quiet = performance.now() - changed > 100 ? quiet + 1 : 0;
       if (quiet >= 2) { observer.disconnect(); done(changed - started) } else requestAnimationFrame(frame);
     };
     requestAnimationFrame(frame);`,
  )
}
