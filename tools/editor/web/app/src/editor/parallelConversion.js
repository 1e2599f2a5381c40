/**
 * Converts with the component's converter in worker threads that each hold a converter set up as the component
 * sets up its own: the pieces of a large document (see markdownChunks) to the component's markup side by side,
 * so a document with many pieces is converted in about the time of its largest piece, not of all of them one
 * after the other; and the editing area's markup back to Markdown, off the page's thread.
 *
 * The workers' answers must be the page's: each one converts a sample both ways when it starts, and a conversion
 * uses the workers only while the page's converter still answers the same for that sample (the component changes
 * its converter's settings in some of its actions). Otherwise, or when the workers are not ready or fail, the
 * answer is null and the page converts by itself.
 *
 * The workers answer within a bounded time or not at all: a conversion that takes longer than `answerWithinMs`
 * of its input (a worker still busy with a very large document, or one that hangs) answers null, the page
 * converts by itself, and the worker's late answer is dropped. Work goes to the workers with the least of it.
 *
 * @param {object} options
 * @param {string} options.scriptUrl the converter's script
 * @param {Array<[string, ...unknown[]]>} options.setup the converter's setting calls, in order
 * @param {(markdown: string) => string} options.convertHere the page's own conversion to markup
 * @param {(markup: string) => string} [options.markdownHere] the page's own conversion back to Markdown (without
 *   it, nothing is converted back in the workers)
 * @param {number} [options.count] how many workers
 * @param {(source: string) => { postMessage: Function, terminate: Function }} [options.createWorker]
 * @param {(characters: number) => number} [options.answerWithinMs] how long the workers may take for a conversion
 *   of that many characters
 * @param {(task: () => void, ms: number) => unknown} [options.setTimer]
 * @param {(timer: unknown) => void} [options.clearTimer]
 */
export function parallelConversion({
  scriptUrl,
  setup,
  convertHere,
  markdownHere = null,
  count = 3,
  createWorker = workerFromSource,
  answerWithinMs = answerTimeMs,
  setTimer = (task, ms) => setTimeout(task, ms),
  clearTimer = (timer) => clearTimeout(timer),
}) {
  const workers = []
  // the requests each worker has not answered yet, those given up on included: it works through them in order
  const unanswered = new Map()
  let sampleMarkup = null
  // the sample's markup converted back, when the workers' answer is the page's
  let sampleText = null
  let requests = 0
  const waiting = new Map()

  function receive(worker, data) {
    if (data.ready) {
      if (data.sample === convertHere(SAMPLE)) {
        sampleMarkup = data.sample
        if (markdownHere && data.sampleText === markdownHere(data.sample)) sampleText = data.sampleText
        workers.push(worker)
        unanswered.set(worker, new Set())
      } else {
        worker.terminate()
      }
      return
    }
    unanswered.get(worker)?.delete(data.id)
    const request = waiting.get(data.id)
    if (!request) return // given up on: the page converted by itself
    waiting.delete(data.id)
    if (data.error !== undefined) request.reject(new Error(data.error))
    else request.resolve(data.output)
  }

  function failed(worker) {
    const index = workers.indexOf(worker)
    if (index !== -1) workers.splice(index, 1)
    unanswered.delete(worker)
    worker.terminate()
    for (const request of waiting.values()) request.reject(new Error('a converter worker failed'))
    waiting.clear()
  }

  for (let index = 0; index < count; index++) {
    let worker
    try {
      worker = createWorker(WORKER_SOURCE)
    } catch {
      break // no workers here: the page converts by itself
    }
    worker.onmessage = (event) => receive(worker, event.data)
    worker.onerror = () => failed(worker)
    worker.postMessage({ scriptUrl, setup, sample: SAMPLE })
  }

  /** The workers, those with the least work waiting first. */
  function leastBusy() {
    return [...workers].sort((a, b) => unanswered.get(a).size - unanswered.get(b).size)
  }

  function convertIn(worker, direction, input, giveUp) {
    const id = ++requests
    unanswered.get(worker).add(id)
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject })
      giveUp.then(() => {
        if (waiting.delete(id)) reject(new Error('a converter worker did not answer in time'))
      })
      worker.postMessage({ id, direction, input })
    })
  }

  /**
   * The markup of each piece, in order: each worker of `team` takes the next piece as soon as it answered one
   * (with one more waiting in its queue, so it never idles for the way back), so a worker that is slower for a
   * while (its pieces, or the machine) takes fewer of them.
   */
  function convertShared(team, pieces, giveUp) {
    return new Promise((resolve, reject) => {
      const markup = new Array(pieces.length)
      let next = 0
      let answered = 0
      const give = (worker) => {
        if (next === pieces.length) return
        const index = next++
        convertIn(worker, TO_MARKUP, pieces[index], giveUp).then((output) => {
          markup[index] = output
          if (++answered === pieces.length) resolve(markup)
          else give(worker)
        }, reject)
      }
      for (let queued = 0; queued < QUEUED_PER_WORKER; queued++) team.forEach(give)
    })
  }

  /** Runs `convert(giveUp)`, whose requests are given up on once `characters` took longer than they may. */
  async function withinTime(characters, convert) {
    let timer
    const giveUp = new Promise((resolve) => (timer = setTimer(resolve, answerWithinMs(characters))))
    try {
      return await convert(giveUp)
    } catch {
      return null
    } finally {
      clearTimer(timer)
    }
  }

  return {
    /**
     * The markup of each piece, in order; null when the page has to convert them itself. The workers start at
     * once: whether the page's converter still makes their markup is checked while they convert.
     */
    async convert(pieces) {
      if (workers.length === 0 || pieces.length < 2) return null
      // the idle workers share the pieces; when none is idle, all of them
      const byWork = leastBusy()
      const idle = byWork.filter((worker) => unanswered.get(worker).size === 0)
      const team = idle.length > 0 ? idle : byWork
      const characters = pieces.reduce((sum, piece) => sum + piece.length, 0)
      const converting = withinTime(characters, (giveUp) => convertShared(team, pieces, giveUp))
      if (convertHere(SAMPLE) !== sampleMarkup) return null
      return converting
    },

    /** What the page's converter makes of a sample with its settings now: equal answers, equal settings. */
    settings() {
      return convertHere(SAMPLE)
    },

    /**
     * What the workers' converter makes of that sample: the page's `settings()` at the time whenever `convert`
     * answered markup (it checked them), so that markup is kept under them without converting the sample again.
     */
    workerSettings() {
      return sampleMarkup
    },

    /** The Markdown of the editing area's markup; null when the page has to convert it itself. */
    async toMarkdown(markup) {
      if (workers.length === 0 || sampleText === null || markdownHere(sampleMarkup) !== sampleText) return null
      return withinTime(markup.length, (giveUp) => convertIn(leastBusy()[0], TO_MARKDOWN, markup, giveUp))
    },
  }
}

/**
 * How long the workers may take to convert that many characters before the page converts them by itself: far
 * longer than they take even on a busy machine (100 KB: 0.2 s on a quiet one, 1-3 s with every core taken), so
 * that only a worker that hangs or is still busy with a very large document is given up on.
 */
export function answerTimeMs(characters) {
  return 5_000 + characters / 100
}

const TO_MARKUP = 'Md2VditorDOM'
const QUEUED_PER_WORKER = 2
const TO_MARKDOWN = 'VditorDOM2Md'

/**
 * The component's own setting calls for its converter in the editing mode (what it does when it starts and when
 * it enters that mode), from the component's merged options.
 */
export function converterSetup(options) {
  const markdown = options.preview.markdown
  return [
    ['PutEmojis', options.hint.emoji],
    ['SetEmojiSite', options.hint.emojiPath],
    ['SetHeadingAnchor', false],
    ['SetInlineMathAllowDigitAfterOpenMarker', options.preview.math.inlineDigit],
    ['SetAutoSpace', markdown.autoSpace],
    ['SetToC', markdown.toc],
    ['SetFootnotes', markdown.footnotes],
    ['SetFixTermTypo', markdown.fixTermTypo],
    ['SetVditorCodeBlockPreview', markdown.codeBlockPreview],
    ['SetVditorMathBlockPreview', markdown.mathBlockPreview],
    ['SetSanitize', markdown.sanitize],
    ['SetChineseParagraphBeginningSpace', markdown.paragraphBeginningSpace],
    ['SetRenderListStyle', markdown.listStyle],
    ['SetLinkBase', markdown.linkBase],
    ['SetLinkPrefix', markdown.linkPrefix],
    ['SetMark', markdown.mark],
    ['SetGFMAutoLink', markdown.gfmAutoLink],
    ['SetVditorIR', false],
    ['SetVditorWYSIWYG', true],
    ['SetVditorSV', false],
  ]
}

// Something of each kind of block and inline the converter knows, with what its settings change (term typos,
// marks, emoji, math, sanitising, list styles, links).
const SAMPLE = [
  '# Heading one',
  '',
  '## Heading one',
  '',
  'Text with **bold**, *italic*, ~~struck~~, ==marked==, `code`, a [link](https://example.invalid/a b "t"), ' +
    'https://example.invalid/auto, <b onclick="x()">html</b> and :smile: in github javascript 中文English混排.',
  '',
  'Inline math $a^2$ and 1$ money.',
  '',
  '$$',
  'x = y',
  '$$',
  '',
  '- [ ] task',
  '- [x] done',
  '  1. nested',
  '',
  '* star',
  '+ plus',
  '',
  '> quote',
  '',
  '| a | b |',
  '| :- | -: |',
  '| 1 | 2 |',
  '',
  '```js',
  'const answer = 42',
  '```',
  '',
  '```mermaid',
  'graph TD',
  '```',
  '',
  '    indented code',
  '',
  '<div onclick="x()"><script>alert(1)</script></div>',
  '',
  '![picture](data:image/png;base64,AAAA)',
  '',
  '---',
  '',
  '[toc]',
  '',
].join('\n')

// A worker tells the page it is ready once it converted the sample; it then runs its converter a while longer on
// that sample, a step per task so that the page's requests are taken between steps: a converter that ran a while
// converts several times faster than a fresh one.
const WORKER_SOURCE = `
let converter = null
const WARM_UP_STEPS = 25
function warmUp(text, steps) {
  if (steps === 0) return
  setTimeout(() => {
    converter.VditorDOM2Md(converter.Md2VditorDOM(text))
    warmUp(text, steps - 1)
  }, 0)
}
onmessage = ({ data }) => {
  if (data.setup) {
    importScripts(data.scriptUrl)
    converter = Lute.New()
    for (const [name, ...args] of data.setup) converter[name](...args)
    const sample = converter.Md2VditorDOM(data.sample)
    postMessage({ ready: true, sample, sampleText: converter.VditorDOM2Md(sample) })
    warmUp(data.sample.repeat(4), WARM_UP_STEPS)
    return
  }
  try {
    const output = data.direction === 'VditorDOM2Md' ? converter.VditorDOM2Md(data.input) : converter.Md2VditorDOM(data.input)
    postMessage({ id: data.id, output })
  } catch (error) {
    postMessage({ id: data.id, error: String(error) })
  }
}
`

function workerFromSource(source) {
  return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })))
}
