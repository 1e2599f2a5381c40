// Opening the file named on the command line as the program starts. Run by hand (not a test):
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
//     node bench/editor/open_at_start.mjs build/tools/editor/native/larkspur_editor [repeats] [mixed|prose] [bytes]
// Each round starts the program in a fresh sandbox with one document and times the page's start (its time
// origin) to the first frame after the component shows the document's last line. Prints each round and the median.
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox, startDriven, stopDriven } from '../../e2e/lib/program.mjs'
import { startWindowManager } from '../../e2e/lib/x11.mjs'
import { WHEN_SHOWN, markdown, summary } from './page_documents.mjs'

const binary = path.resolve(process.argv[2] ?? 'build/tools/editor/native/larkspur_editor')
const repeats = Number(process.argv[3] ?? 3)
const kind = process.argv[4] ?? 'mixed'
const bytes = Number(process.argv[5] ?? 100_000)
const LIMIT_MS = 120_000
const MARKER = 'END-OF-DOC'

const shown = []
for (let round = 0; round < repeats; round++) {
  const sandbox = await makeSandbox('bench-start', { binary })
  const file = path.join(sandbox.folders.home, `doc-${bytes}.md`)
  await fs.writeFile(file, markdown(kind, bytes, MARKER))
  const stopWindowManager = await startWindowManager(sandbox.env)
  const driven = await startDriven(sandbox, { args: [file] })
  try {
    const at = await driven.session.executeAsyncScript(
      `const [marker, done] = arguments;
       ${WHEN_SHOWN}
       whenShown(marker, () => done(performance.now()));`,
      [MARKER],
      LIMIT_MS,
    )
    shown.push(at)
    console.log(`start ${round + 1}: shown ${at.toFixed(0)} ms after the page's start`)
  } finally {
    await stopDriven(driven).catch(() => {})
    await stopWindowManager()
    await sandbox.remove()
  }
}
console.log(`open at start ${kind} ${bytes} bytes: shown ${summary(shown)}`)
