// Typing in the API tester's request editor with many parameter rows, run by hand (not a test): an address with
// 1,000 and 3,000 parameters is put into the URL box, then keys are typed at the end of the URL box and into the
// first VALUE cell of "请求内容"; each key is an input event as the browser sends for a typed character, timed in
// the page from the event until the frame after it has been drawn (two animation frames), and the processor time
// of the web process per key is read from /proc. Last, an address with 20,000 parameters is pasted into the box:
// the time until the frame after it, and the longest the page's main thread did not run a 1 ms timer meanwhile.
//
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" node bench/apitest/page_typing.mjs [--rows 10,1000,3000] [--keys 20] [--binary <path>]
//
// Measured on the shared development machine (8 cores, load 25-30, Xvfb, medians of 10-20 keys), ms per key / CPU
// ms of the web process per key, URL box and VALUE cell:
//   before (every row drawn, the table rebuilt from the box at every key):
//     10 rows 80 / 47, 85 / 43;  1,000 rows 229 / 153, 110 / 109;  3,000 rows 934 / 480, 887 / 420;
//     20,000 parameters pasted: 50.8 s to the frame after (one run timed out after 30 s)
//   after (rows drawn where visible, rows changed in place):
//     10 rows 66 / 47, 64 / 47;  1,000 rows 95 / 82, 76 / 54;  3,000 rows 171 / 134, 120 / 110;
//     20,000 parameters pasted: 2.1-2.3 s
// With the box's edit read only around the change and the address rebuilt from cached row pieces (medians of 30
// keys, three alternating runs each, machine load 2-4; the page's own script for a key in the box went from 12-15 ms
// to 2 ms at 3,000 rows):
//   before: 10 rows 25-41 / 27-45, 22-32;  1,000 rows 38-48, 34-49;  3,000 rows 69-128 / 80-141, 53-75;
//           20,000 parameters pasted: 0.7 s
//   after:  10 rows 22-33 / 22-32, 22-34;  1,000 rows 43-46, 31-37;  3,000 rows 59-97 / 59-104, 51-86;
//           20,000 parameters pasted: 0.7 s
// What is left at 3,000 rows is the webview's own work on a text box holding one line of 45 KB: laying it out
// (13-25 ms) and drawing it again at every change of its text, and more while it has the focus. A bare input with
// 45 KB of text, outside the page, costs the same (35-40 ms a key unfocused, 60-110 ms focused, against 13 and 55
// with 100 characters); neither the fonts, text rendering hints, spell checking nor the input hints change that.
import { parseArgs } from 'node:util'
import { openRequestTab, PAGE_WAIT } from '../../e2e/lib/apitest_page.mjs'
import { waitFor } from '../../e2e/lib/wait.mjs'
import { pageProcess, processCpuMs } from '../../e2e/lib/web_process.mjs'
import { median, runWithTester, TESTER_BINARY } from './page_session.mjs'

const { values: options } = parseArgs({
  options: {
    binary: { type: 'string', default: TESTER_BINARY },
    rows: { type: 'string', default: '10,1000,3000' },
    keys: { type: 'string', default: '20' },
    paste: { type: 'string', default: '20000' },
  },
})

const addressWith = (origin, count) =>
  `${origin}/get?` + Array.from({ length: count }, (_, i) => `key${i}=value${i}`).join('&')

// In the page: puts a text into a box as a paste does (one input event), waits for the frame after it.
const PASTE = `
const [selector, text, done] = arguments;
let longestGap = 0, last = performance.now(), running = true;
const tick = () => { const now = performance.now(); longestGap = Math.max(longestGap, now - last); last = now; if (running) setTimeout(tick, 1) };
setTimeout(tick, 1);
const box = document.querySelector(selector);
box.focus();
const start = performance.now();
box.value = text;
box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
requestAnimationFrame(() => requestAnimationFrame(() => {
  const ms = performance.now() - start;
  setTimeout(() => { running = false; done({ ms, gap: longestGap }) }, 100);
}));`

// In the page: one typed character at the end of a box, timed until the frame after it.
const KEY = `
const [selector, character, done] = arguments;
const box = document.querySelector(selector);
box.focus();
const start = performance.now();
box.value += character;
box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: character }));
requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));`

async function typeKeys(session, web, selector, count) {
  const times = []
  const before = processCpuMs(web).all
  for (let key = 0; key < count; key++) {
    times.push(await session.executeAsyncScript(KEY, [selector, String.fromCharCode(97 + (key % 26))], 60_000))
  }
  return { ms: median(times), cpu: (processCpuMs(web).all - before) / count, max: Math.max(...times) }
}

const rowsInTable = (session) => session.executeScript(`return document.querySelector('.requestTables .kvTable')?.querySelectorAll('.kvRow:not(.kvHead)').length ?? 0`)

await runWithTester({ name: 'apitest-page-typing', binary: options.binary, routes: {} }, async ({ session, server, driven }) => {
  await session.setScriptTimeout(600_000)
  const web = pageProcess(driven.program.child.pid)
  await openRequestTab(session, '请求内容')
  const keys = Number(options.keys)
  for (const count of options.rows.split(',').map(Number)) {
    const pasted = await session.executeAsyncScript(PASTE, ['.urlBox input', addressWith(server.origin, count)], 600_000)
    await waitFor(() => session.executeScript(`return document.querySelector('.urlBox input').value.endsWith('value${count - 1}')`), { ...PAGE_WAIT, timeoutMs: 600_000, what: 'the address in the box' })
    const drawn = await rowsInTable(session)
    const url = await typeKeys(session, web, '.urlBox input', keys)
    const cell = await typeKeys(session, web, '.requestTables .kvRow:not(.kvHead) .kvCell:nth-child(2) input', keys)
    console.log(
      `${String(count).padStart(6)} rows (${drawn} drawn, paste ${pasted.ms.toFixed(0)} ms): ` +
        `URL box ${url.ms.toFixed(1)} ms per key (max ${url.max.toFixed(0)}, CPU ${url.cpu.toFixed(0)} ms), ` +
        `VALUE cell ${cell.ms.toFixed(1)} ms per key (max ${cell.max.toFixed(0)}, CPU ${cell.cpu.toFixed(0)} ms)  (medians of ${keys})`,
    )
  }
  if (Number(options.paste) > 0) {
    const count = Number(options.paste)
    const pasted = await session.executeAsyncScript(PASTE, ['.urlBox input', addressWith(server.origin, count)], 600_000)
    console.log(`${String(count).padStart(6)} parameters pasted: frame after ${pasted.ms.toFixed(0)} ms, longest timer stall ${pasted.gap.toFixed(0)} ms`)
  }
})
