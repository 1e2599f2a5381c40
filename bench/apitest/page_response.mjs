// The API tester's page with JSON answers, run by hand (not a test): for 1 KB, 1 MB and 20 MB bodies, the time
// from Send to the answer shown with the page idle, and the longest main-thread stall of the page meanwhile (the
// longest wait of a 1 ms timer, and the longest task the browser reports where it reports long tasks); beside it
// the facility's own time for the same address from the same page: httpFetch alone, the body read whole.
//
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" node bench/apitest/page_response.mjs [--rounds 5] [--sizes 1KB,1MB,20MB] [--vary] [--binary <path>]
//
// Measured on the shared development machine (8 cores, Xvfb, medians of 5), shown and idle / facility alone /
// longest timer stall of the page (of the facility alone):
//   load 4-5: 1 KB 179 / 10 / 50 ms (2), 1 MB 310 / 65 / 62 ms (10), 20 MB 2689 / 1120 / 130 ms (117)
//   load 6-9: 1 KB 193-236 / 15-18 / 67-92 ms, 1 MB 306-337 / 75-79 / 69-83 ms, 20 MB 1900-2780 / 1135-1262 /
//   99-103 ms (93-102)
// With the busy look held back for a quick answer and small bodies coming with the head in one call, load 8:
//   1 KB 98 / 9 ms (the look alone: 300 -> 150 ms at load 7-9, four calls); load 3-5, medians of 5: 1 KB
//   66 / 6 ms, 1 MB 98 / 25 ms, 20 MB 1683 / 504 ms, longest timer stall 50 / 26 / 163 ms. What is left of the 1 KB time is
//   redrawing: the button's click wave, the JSON view cleared at Send, the answer drawn, each frame painted
//   without a graphics card over the blurred background (15-30 ms a frame here), the call's answer waiting for it.
// The stall of the first 1 KB round (up to 367 ms) is the JSON editor being made for the first answer.
// With the JSON view no longer emptied at Send for a quick answer and an equal answer leaving the editor as it is
// (load 2-5, medians of 9, ms after the facility alone, five runs each taking turns): 1 KB 40, 46, 54, 55 (one run
// at 93 with the facility itself at 13 ms), before 53, 59, 65, 73, 76; longest timer stall 20-26 ms, before
// 37-54. With --vary (every answer new, so the editor is redrawn): 53, 61 against 49, 64 before (no gain).
// 20 MB 1640 ms, longest timer stall 163-196 ms (max 276-410; the old build 231, max 359, the facility alone max 280).
// After main's allocator change (load 1.5-2.8, three runs each taking turns): 1 KB 44, 51, 43 ms after the facility,
// before 57, 53, 55; longest timer stall 17-24 ms, before 33-45; --vary 59 against 49. 20 MB 1493 ms, longest
// timer stall 185 ms (max 340; the facility alone 201, max 306).
import { parseArgs } from 'node:util'
import { setUrl } from '../../e2e/lib/apitest_page.mjs'
import { median, runWithTester, TESTER_BINARY } from './page_session.mjs'

const { values: options } = parseArgs({
  options: {
    binary: { type: 'string', default: TESTER_BINARY },
    rounds: { type: 'string', default: '5' },
    // a comma-separated choice of the bodies, e.g. "1KB" or "1KB,1MB"
    sizes: { type: 'string', default: '1KB,1MB,20MB' },
    // every answer differs from the one before (a count in its first record), as a live API's answers often do
    vary: { type: 'boolean', default: false },
  },
})

// A JSON array of records, about `size` bytes long.
function jsonOfSize(size) {
  const record = (i) => ({ id: i, name: `user-${i}`, email: `user${i}@example.com`, active: i % 2 === 0, score: i * 1.5 })
  const one = JSON.stringify(record(100000)).length + 1
  return JSON.stringify(Array.from({ length: Math.max(1, Math.round(size / one)) }, (_, i) => record(i)))
}

const BODIES = { '1 KB': jsonOfSize(1024), '1 MB': jsonOfSize(1024 * 1024), '20 MB': jsonOfSize(20 * 1024 * 1024) }

// In the page: presses Send, then waits until the status line and a body view show (a large body's rows drawn),
// the busy cover is gone and two frames have been drawn with nothing else to do; measures the stalls meanwhile.
const MEASURE = `
const done = arguments[0];
let longestGap = 0, last = performance.now(), running = true, longestTask = 0, observer = null;
if (!(PerformanceObserver.supportedEntryTypes || []).includes('longtask')) longestTask = null;
else try {
  observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) longestTask = Math.max(longestTask, e.duration) });
  observer.observe({ type: 'longtask', buffered: false });
} catch { longestTask = null }
const tick = () => { const now = performance.now(); longestGap = Math.max(longestGap, now - last); last = now; if (running) setTimeout(tick, 1) };
setTimeout(tick, 1);
const shown = () => document.querySelector('.statusLine') && !document.querySelector('.busyOverlay') &&
  (document.querySelector('.jsonView .jsoneditor') ||
   (document.querySelector('.largeText .largeRow') && !document.querySelector('.largeNote').textContent.includes('正在准备显示')));
const start = performance.now();
document.querySelector('.actionButton').click();
const check = () => {
  if (!shown()) return void setTimeout(check, 5);
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const idleAt = performance.now();
    setTimeout(() => { running = false; observer?.disconnect(); done({ ms: idleAt - start, gap: longestGap, task: longestTask }) }, 300);
  }));
};
setTimeout(check, 5);`

// In the page: the page's own httpFetch (from the frame's module the page loaded), timed alone for the address
// until the whole body is read; answers the times and the longest timer stalls in ms.
const FACILITY = `
const [url, rounds, done] = arguments;
(async () => {
  const scripts = new Set([...performance.getEntriesByType('resource').map((entry) => entry.name), ...[...document.scripts].map((script) => script.src)].filter((name) => /\\/assets\\/[^/?#]+\\.js$/.test(name)));
  let httpFetch = null;
  for (const script of scripts) {
    for (const value of Object.values(await import(script))) if (typeof value?.httpFetch === 'function') httpFetch = value.httpFetch;
  }
  if (!httpFetch) throw new Error('the page has not loaded httpFetch');
  const times = [], gaps = [];
  for (let round = 0; round < rounds; round++) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    let longestGap = 0, last = performance.now(), running = true;
    const tick = () => { const now = performance.now(); longestGap = Math.max(longestGap, now - last); last = now; if (running) setTimeout(tick, 1) };
    setTimeout(tick, 1);
    const start = performance.now();
    await (await httpFetch(url, { method: 'GET', headers: {} })).arrayBuffer();
    times.push(performance.now() - start);
    running = false;
    gaps.push(longestGap);
  }
  return { times, gaps };
})().then(done, (error) => done({ error: String(error) }));`

// A round's picture search goes on in the background after the answer is shown: the next round starts after it.
const SETTLE_MS = 2000

const routes = {}
for (const [name, body] of Object.entries(BODIES)) {
  let count = 0
  routes[`/${name.replace(' ', '')}`] = () => ({ type: 'application/json', body: options.vary ? body.replace('"id":0', `"id":${count++ % 10}`) : body })
}

await runWithTester({ name: 'apitest-page-bench', binary: options.binary, routes }, async ({ session, server }) => {
  const wanted = new Set(options.sizes.split(',').map((size) => size.trim()))
  for (const [name, body] of Object.entries(BODIES)) {
    if (!wanted.has(name.replace(' ', ''))) continue
    await setUrl(session, `${server.origin}/${name.replace(' ', '')}`)
    const rounds = []
    for (let round = 0; round < Number(options.rounds); round++) {
      rounds.push(await session.executeAsyncScript(MEASURE, [], 120_000))
      await new Promise((resolve) => setTimeout(resolve, SETTLE_MS))
    }
    const facility = await session.executeAsyncScript(FACILITY, [`${server.origin}/${name.replace(' ', '')}`, Number(options.rounds)], 120_000)
    if (facility.error) throw new Error(facility.error)
    const tasks = rounds.map((r) => r.task).filter((t) => t !== null)
    const shownMs = median(rounds.map((r) => r.ms))
    console.log(
      `${name.padStart(5)} (${(body.length / 1024 / 1024).toFixed(2)} MiB): shown and idle ${shownMs.toFixed(0)} ms,` +
        ` facility alone ${median(facility.times).toFixed(0)} ms (shown ${(shownMs - median(facility.times)).toFixed(0)} ms later),` +
        ` longest timer stall ${median(rounds.map((r) => r.gap)).toFixed(0)} ms (max ${Math.max(...rounds.map((r) => r.gap)).toFixed(0)}),` +
        ` longest task ${tasks.length ? median(tasks).toFixed(0) + ' ms' : 'not reported by this browser'};` +
        ` facility alone: longest timer stall ${median(facility.gaps).toFixed(0)} ms (max ${Math.max(...facility.gaps).toFixed(0)}) (medians of ${rounds.length})`,
    )
  }
})
