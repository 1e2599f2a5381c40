// Where the time of one small Send goes in the API tester's page, run by hand (not a test): for a 1 KB JSON
// answer, the moments after the click at which the facility call leaves and its answer comes back (the frame's
// call and reply events), the status line and the JSON text appear, each frame is begun (requestAnimationFrame)
// and the page's main thread was held (a 1 ms timer waiting longer than 4 ms), plus the page's own performance
// marks and measures where it sets any. Prints the median of each point over the rounds and one round in full.
//
// The page's marks and measures (performance.mark/measure) show up by name, so a step can be timed by adding them
// for a run; reads of an element's size or place that take over 1 ms (layouts forced from script) are listed too.
//
//   WEBKIT_DISABLE_COMPOSITING_MODE=1 xvfb-run -a -s "-screen 0 1280x800x24" node bench/apitest/page_timeline.mjs [--rounds 9] [--pause 1000] [--style <css>] [--binary <path>]
//
// --style puts a style sheet into the page first, to see what a look costs (".n-base-wave{display:none}").
//
// Measured on the shared development machine (load 1-2, medians of 15, ms after the click): the facility's answer
// comes back at 18-25 although the facility alone takes 5, because the page draws a frame at once for the click
// (the status line taken away, the button's click wave begun: 10-15 ms without a graphics card) and the answer
// waits behind it; the answer's own work is 5-10 ms (the JSON editor's new text 3-5 of it), its frame 13-17 ms
// (the editor's text redrawn, 3-4 ms of it the editor's own rendering), then two frames to idle.
import { parseArgs } from 'node:util'
import { setUrl } from '../../e2e/lib/apitest_page.mjs'
import { median, runWithTester, TESTER_BINARY } from './page_session.mjs'

const { values: options } = parseArgs({
  options: {
    binary: { type: 'string', default: TESTER_BINARY },
    rounds: { type: 'string', default: '9' },
    pause: { type: 'string', default: '1000' },
    // a style sheet put into the page before the rounds, to see what a look costs (e.g. ".n-base-wave{display:none}")
    style: { type: 'string', default: '' },
  },
})

const record = (i) => ({ id: i, name: `user-${i}`, email: `user${i}@example.com`, active: i % 2 === 0, score: i * 1.5 })
const SMALL = JSON.stringify(Array.from({ length: 13 }, (_, i) => record(i)))

// In the page: one Send, with every point of the timeline in ms after the click. "shown" as in page_response.mjs
// (status line there, no busy cover), "idle" two frames later.
const TIMELINE = `
const done = arguments[0];
const points = [], stalls = [], frames = [], spans = [];
const at = () => performance.now() - start;
const mark = (name) => points.push([name, at()]);
let last = performance.now(), running = true;
const tick = () => { const now = performance.now(); if (now - last > 4) stalls.push([last - start, now - last]); last = now; if (running) setTimeout(tick, 1) };
const onCall = () => mark('call leaves');
const onCallSent = () => mark('call handed to the bridge');
window.addEventListener('frame:call', onCallSent);
const onReply = () => mark('reply arrives');
document.addEventListener('frame:call', onCall, true);
document.addEventListener('frame:reply', onReply, true);
const frame = () => { frames.push(at()); if (running) requestAnimationFrame(frame) };
const hasText = () => document.querySelector('.jsonView .ace_text-layer')?.textContent.includes('user-0') ?? false;
let sawStatus = !!document.querySelector('.statusLine'), sawText = hasText();
const pane = document.querySelector('.responsePane');
const observer = new MutationObserver(() => {
  const status = !!document.querySelector('.statusLine');
  if (status !== sawStatus) { sawStatus = status; mark(status ? 'status line in' : 'status line out') }
  const text = hasText();
  if (text !== sawText) { sawText = text; mark(text ? 'JSON text in' : 'JSON text out') }
});
observer.observe(pane, { subtree: true, childList: true, characterData: true });
performance.clearMarks(); performance.clearMeasures();
// forced layouts: reading an element's size or place while the page has changes makes the engine lay out at once
const forced = [];
const boxGetters = [[HTMLElement.prototype, 'offsetHeight'], [HTMLElement.prototype, 'offsetWidth'], [HTMLElement.prototype, 'offsetTop'], [Element.prototype, 'clientHeight'], [Element.prototype, 'clientWidth'], [Element.prototype, 'scrollHeight'], [Element.prototype, 'scrollWidth']];
const saved = boxGetters.map(([proto, key]) => [proto, key, Object.getOwnPropertyDescriptor(proto, key)]);
for (const [proto, key, descriptor] of saved) Object.defineProperty(proto, key, { ...descriptor, get() { const t = performance.now(); const v = descriptor.get.call(this); const d = performance.now() - t; if (d > 1) forced.push([t - start, d, key]); return v } });
const savedRect = Element.prototype.getBoundingClientRect;
Element.prototype.getBoundingClientRect = function () { const t = performance.now(); const v = savedRect.call(this); const d = performance.now() - t; if (d > 1) forced.push([t - start, d, 'getBoundingClientRect']); return v };
const shown = () => document.querySelector('.statusLine') && !document.querySelector('.busyOverlay') && hasText();
const start = performance.now();
setTimeout(tick, 1);
requestAnimationFrame(frame);
document.querySelector('.actionButton').click();
mark('click handled');
const check = () => {
  if (!shown()) return void setTimeout(check, 2);
  mark('shown');
  requestAnimationFrame(() => requestAnimationFrame(() => {
    mark('idle');
    setTimeout(() => {
      running = false;
      observer.disconnect();
      for (const [proto, key, descriptor] of saved) Object.defineProperty(proto, key, descriptor);
      Element.prototype.getBoundingClientRect = savedRect;
      for (const [from, length, key] of forced) spans.push(['forced layout (' + key + ')', from, length]);
      document.removeEventListener('frame:call', onCall, true);
      window.removeEventListener('frame:call', onCallSent);
      document.removeEventListener('frame:reply', onReply, true);
      for (const entry of performance.getEntriesByType('mark')) points.push(['mark ' + entry.name, entry.startTime - start]);
      for (const entry of performance.getEntriesByType('measure')) spans.push([entry.name, entry.startTime - start, entry.duration]);
      done({ points, stalls, frames, spans, origin: performance.timeOrigin + start });
    }, 300);
  }));
};
setTimeout(check, 2);`

const routes = { '/small': () => ({ type: 'application/json', body: SMALL }) }

await runWithTester({ name: 'apitest-page-timeline', binary: options.binary, routes }, async ({ session, server }) => {
  await setUrl(session, `${server.origin}/small`)
  if (options.style) await session.executeScript('const sheet = document.createElement("style"); sheet.textContent = arguments[0]; document.head.append(sheet)', [options.style])
  // the first answer of a session builds the JSON editor: not counted
  await session.executeAsyncScript(TIMELINE, [], 60_000)
  await new Promise((resolve) => setTimeout(resolve, 1000))
  const rounds = []
  for (let round = 0; round < Number(options.rounds); round++) {
    rounds.push(await session.executeAsyncScript(TIMELINE, [], 60_000))
    await new Promise((resolve) => setTimeout(resolve, Number(options.pause)))
  }
  // TIMELINE_ORIGINS=<file> keeps every round with its start on the wall clock, to line rounds up with a profile
  if (process.env.TIMELINE_ORIGINS) (await import('node:fs')).writeFileSync(process.env.TIMELINE_ORIGINS, JSON.stringify(rounds.map((r) => ({ origin: r.origin, points: r.points, frames: r.frames, stalls: r.stalls, spans: r.spans }))))
  const byName = new Map()
  for (const { points } of rounds) {
    const seen = new Set()
    for (const [name, ms] of points) {
      if (seen.has(name)) continue // the first of each point in a round
      seen.add(name)
      if (!byName.has(name)) byName.set(name, [])
      byName.get(name).push(ms)
    }
  }
  console.log(`medians of ${rounds.length} rounds, ms after the click:`)
  for (const [name, values] of [...byName].sort((a, b) => median(a[1]) - median(b[1]))) {
    console.log(`  ${median(values).toFixed(1).padStart(6)}  ${name} (${values.length} rounds)`)
  }
  const spanTotals = new Map()
  for (const { spans, points } of rounds) {
    const idle = points.find(([name]) => name === 'idle')[1]
    const sums = new Map()
    for (const [name, from, length] of spans) if (from < idle) sums.set(name, (sums.get(name) ?? 0) + length)
    for (const [name, sum] of sums) {
      if (!spanTotals.has(name)) spanTotals.set(name, [])
      spanTotals.get(name).push(sum)
    }
  }
  console.log('time spent before idle, medians of the rounds that had it:')
  for (const [name, values] of spanTotals) console.log(`  ${median(values).toFixed(1).padStart(6)} ms  ${name} (${values.length} rounds)`)
  const stalled = rounds.map(({ stalls, points }) => {
    const idle = points.find(([name]) => name === 'idle')[1]
    return stalls.filter(([from]) => from < idle).reduce((sum, [, length]) => sum + length, 0)
  })
  console.log(`  main thread held (timer waits over 4 ms) before idle: median ${median(stalled).toFixed(1)} ms`)
  const middle = rounds.map((r, i) => [r.points.find(([name]) => name === 'idle')[1], i]).sort((a, b) => a[0] - b[0])[Math.floor(rounds.length / 2)][1]
  const { points, stalls, frames, spans } = rounds[middle]
  console.log('the median round:')
  const events = [
    ...points.map(([name, ms]) => [ms, name]),
    ...stalls.map(([from, length]) => [from, `held ${length.toFixed(1)} ms`]),
    ...frames.map((ms) => [ms, 'frame begins']),
    ...spans.map(([name, from, length]) => [from, `${name} ${length.toFixed(1)} ms`]),
  ].sort((a, b) => a[0] - b[0])
  for (const [ms, what] of events) console.log(`  ${ms.toFixed(1).padStart(6)}  ${what}`)
})
