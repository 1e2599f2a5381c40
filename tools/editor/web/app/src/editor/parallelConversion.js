/**
 * Converts the pieces of a large document (see markdownChunks) to the component's markup side by side, in worker
 * threads that each hold a converter set up as the component sets up its own, so a document with many pieces is
 * converted in about the time of its largest piece, not of all of them one after the other.
 *
 * The workers' markup must be the page's: each one converts a sample when it starts, and a conversion uses the
 * workers only while the page's converter still gives that same markup for it (the component changes its
 * converter's settings in some of its actions). Otherwise, or when the workers are not ready or fail, the answer
 * is null and the page converts by itself.
 *
 * @param {object} options
 * @param {string} options.scriptUrl the converter's script
 * @param {Array<[string, ...unknown[]]>} options.setup the converter's setting calls, in order
 * @param {(markdown: string) => string} options.convertHere the page's own conversion
 * @param {number} [options.count] how many workers
 * @param {(source: string) => { postMessage: Function, terminate: Function }} [options.createWorker]
 */
export function parallelConversion({ scriptUrl, setup, convertHere, count = 3, createWorker = workerFromSource }) {
  const workers = []
  let sampleMarkup = null
  let requests = 0
  const waiting = new Map()

  function receive(worker, data) {
    if (data.ready) {
      if (data.sample === convertHere(SAMPLE)) {
        sampleMarkup = data.sample
        workers.push(worker)
      } else {
        worker.terminate()
      }
      return
    }
    const request = waiting.get(data.id)
    if (!request) return
    waiting.delete(data.id)
    if (data.error !== undefined) request.reject(new Error(data.error))
    else request.resolve(data.markup)
  }

  function failed(worker) {
    const index = workers.indexOf(worker)
    if (index !== -1) workers.splice(index, 1)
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

  function convertIn(worker, markdown) {
    const id = ++requests
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject })
      worker.postMessage({ id, markdown })
    })
  }

  return {
    /** The markup of each piece, in order; null when the page has to convert them itself. */
    async convert(pieces) {
      if (workers.length === 0 || pieces.length < 2 || convertHere(SAMPLE) !== sampleMarkup) return null
      const team = [...workers]
      try {
        return await Promise.all(pieces.map((piece, index) => convertIn(team[index % team.length], piece)))
      } catch {
        return null
      }
    },
  }
}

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

const WORKER_SOURCE = `
let converter = null
onmessage = ({ data }) => {
  if (data.setup) {
    importScripts(data.scriptUrl)
    converter = Lute.New()
    for (const [name, ...args] of data.setup) converter[name](...args)
    // a converter that ran a while converts several times faster than a fresh one
    const warmUp = data.sample.repeat(20)
    for (let round = 0; round < 5; round++) converter.Md2VditorDOM(warmUp)
    postMessage({ ready: true, sample: converter.Md2VditorDOM(data.sample) })
    return
  }
  try {
    postMessage({ id: data.id, markup: converter.Md2VditorDOM(data.markdown) })
  } catch (error) {
    postMessage({ id: data.id, error: String(error) })
  }
}
`

function workerFromSource(source) {
  return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })))
}
