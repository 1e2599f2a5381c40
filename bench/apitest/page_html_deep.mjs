// The API tester's page with deeply nested HTML answers, run by hand (not a test): for each body, the time from
// 发送 until the answer is shown with the page idle, the longest main-thread stall meanwhile (the longest wait of a
// 1 ms timer), and the peak memory of the program with its web processes after it (a running peak: it only grows).
//
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" node bench/apitest/page_html_deep.mjs [--bodies closed1000,open5000] [--binary <path>]
//
// Measured on the shared development machine (8 cores, load 6-10, Xvfb, one round each), longest stall:
// - before, when every HTML body up to 300 KB was indented for the code view: closed1000 2712 ms, open1000 1534,
//   inline5000 1033, open5000 25,878, closed5000 more than 30 s (the driver gave up), open100000 464-1182,
//   closed100000 393; peak memory 511 MB after the first, 644 MB after open5000, 860 MB at the end.
// - with HTML nested over 200 deep, or whose indented text would pass about 4 million characters, shown as received:
//   closed1000 124-167 ms, open1000 23-51, inline5000 79-82, open5000 39-53, closed5000 52-57, open100000 216-245,
//   closed100000 180-254, wide200quarter (indented, read-only view) 164-261, wide200half 54-102, wide200 67-147;
//   peak memory 454-523 MB. The flat pages still stall in the code view: page100k 1226-1584 ms, page250k
//   4372-5726 ms (the editable highlighting view itself, for every page up to 300 KB; leaving it stalls too).
// - flat pages, when every page up to 300 KB went to the editable code view: page20k 293 ms, page30k 347, page50k
//   882, page100k 1567, page250k 4432; peak memory 907 MB at the end. Of a 100 KB page's time, outside the page
//   (node, unloaded) indenting takes 170 ms and highlighting the whole text 250-360 ms, which makes 1.3 MB of
//   markup: the rest is the editor laying out that markup and its 3,900 line numbers.
// - with the code view only up to 16,000 characters of indented text, and larger pages read-only with the rows in
//   sight highlighted: page1k 94 ms (making the code view), page10k 201-219, page14k 150 (both still in the code
//   view), page20k 79-106, page30k 62, page50k 85, page100k 139, page250k 396 (indenting the whole page is most of
//   it); peak memory 532 MB at the end.
import { parseArgs } from 'node:util'
import { setUrl } from '../../e2e/lib/apitest_page.mjs'
import { watchPeakMemory } from '../lib/peak_memory.mjs'
import { runWithTester, TESTER_BINARY } from './page_session.mjs'

const { values: options } = parseArgs({
  options: {
    binary: { type: 'string', default: TESTER_BINARY },
    bodies: { type: 'string', default: '' },
  },
})

const closed = (tag, depth) => `<${tag}>`.repeat(depth) + `</${tag}>`.repeat(depth)
const open = (tag, depth) => `<${tag}>`.repeat(depth)
const flatPage = (rows) => `<html><body>${'<div class="row"><span>item</span><a href="/x">link</a><p>text text</p></div>\n'.repeat(rows)}</body></html>`
// deeply nested bodies first, from the lightest to the heaviest (before, the heaviest stalled the page for minutes)
const BODIES = {
  closed1000: closed('div', 1000),
  open1000: open('div', 1000),
  inline5000: closed('b', 5000),
  open5000: open('div', 5000),
  closed5000: closed('div', 5000),
  open100000: open('div', 100_000),
  closed100000: closed('div', 100_000),
  // near the bounds: 35, 70 and 140 KB of blocks 199 deep whose indented text is 2, 4 and 8 million characters long
  wide200quarter: `${'<div>'.repeat(199)}${'<p></p>'.repeat(5000)}${'</div>'.repeat(199)}`,
  wide200half: `${'<div>'.repeat(199)}${'<p></p>'.repeat(10_000)}${'</div>'.repeat(199)}`,
  wide200: `${'<div>'.repeat(199)}${'<p></p>'.repeat(20_000)}${'</div>'.repeat(199)}`,
  // flat pages of 1 to 250 KB (the first takes the making of the code view) (last: leaving the editable code view stalled the page too)
  page1k: flatPage(10),
  page10k: flatPage(130),
  page14k: flatPage(180),
  page20k: flatPage(260),
  page30k: flatPage(390),
  page50k: flatPage(650),
  page100k: flatPage(1300),
  page250k: flatPage(3200),
}

// In the page: presses Send, then waits until the answer's status line and a body view show, the busy cover is
// gone and two frames have been drawn (a read-only view with a note other than the one before, which the bodies'
// sizes make sure of); measures the longest stall meanwhile.
const MEASURE = `
const done = arguments[0];
const note = () => document.querySelector('.largeNote')?.textContent ?? '';
const oldNote = note();
let longestGap = 0, last = performance.now(), running = true;
const tick = () => { const now = performance.now(); longestGap = Math.max(longestGap, now - last); last = now; if (running) setTimeout(tick, 1) };
setTimeout(tick, 1);
const old = document.querySelector('.statusLine');
if (old) old.dataset.benchOld = '1';
const shown = () => document.querySelector('.statusLine:not([data-bench-old])') && !document.querySelector('.busyOverlay') &&
  (document.querySelector('.codeView') || (document.querySelector('.largeText .largeRow') && !['', oldNote].includes(note()) && !note().includes('正在准备显示')));
const start = performance.now();
document.querySelector('.actionButton').click();
const check = () => {
  if (!shown()) return void setTimeout(check, 5);
  requestAnimationFrame(() => requestAnimationFrame(() => {
    running = false;
    done({ ms: performance.now() - start, gap: longestGap, view: document.querySelector('.codeView') ? 'code' : 'read-only', note: note() });
  }));
};
setTimeout(check, 5);`

const routes = {}
for (const [name, body] of Object.entries(BODIES)) routes[`/${name}`] = () => ({ type: 'text/html; charset=utf-8', body })

await runWithTester({ name: 'apitest-html-deep-bench', binary: options.binary, routes }, async ({ session, server, driven }) => {
  const memory = watchPeakMemory(driven.program.child.pid)
  const wanted = options.bodies ? new Set(options.bodies.split(',').map((name) => name.trim())) : null
  try {
    for (const [name, body] of Object.entries(BODIES)) {
      if (wanted && !wanted.has(name)) continue
      await setUrl(session, `${server.origin}/${name}`)
      const started = Date.now()
      const result = await session.executeAsyncScript(MEASURE, [], 600_000).catch((error) => ({ error: String(error).slice(0, 200) }))
      memory.sample()
      const size = `${(body.length / 1024).toFixed(0)} KB`
      if (result.error) console.log(`${name} (${size}): no answer after ${Date.now() - started} ms: ${result.error}`)
      else
        console.log(
          `${name} (${size}): shown and idle ${result.ms.toFixed(0)} ms, longest stall ${result.gap.toFixed(0)} ms,` +
            ` ${result.view} view, peak memory so far ${memory.peakMb().toFixed(0)} MB${result.note ? `; note: ${result.note}` : ''}`,
        )
    }
  } finally {
    memory.stop()
  }
})
