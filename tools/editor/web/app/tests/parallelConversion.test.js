import { describe, expect, test } from 'vitest'
import { parallelConversion } from '../src/editor/parallelConversion.js'

/** A converter that tags its markup with its settings, the way the real one's output follows its settings. */
function converter(settings) {
  return (markdown) => `<${settings.join(',')}>${markdown}`
}

/** The same converter's way back to Markdown, tagged with its settings too. */
function converterBack(settings) {
  return (markup) => `${markup}|${settings.join(',')}`
}

/**
 * Workers that run the converter they are set up with, answering in a later task; `sampleSettings` gives a
 * worker other settings for its sample (a worker whose markup is not the page's), `sampleBackSettings` for its
 * sample's way back only. `crash` makes a worker fail. `hold(input)` keeps the answer for that input until the
 * worker's `release()`.
 */
function fakeWorkers({ sampleSettings = null, sampleBackSettings = null, crash = false, hold = () => false } = {}) {
  const made = []
  const createWorker = () => {
    const worker = {
      terminated: false,
      converted: [],
      terminate() {
        worker.terminated = true
      },
      postMessage(data) {
        setTimeout(() => {
          if (worker.terminated) return
          if (data.setup) {
            const names = data.setup.map(([name]) => name)
            worker.Md2VditorDOM = converter(names)
            worker.VditorDOM2Md = converterBack(names)
            const sample = converter(sampleSettings ?? names)(data.sample)
            const sampleText = converterBack(sampleBackSettings ?? sampleSettings ?? names)(sample)
            worker.onmessage({ data: { ready: true, sample, sampleText } })
          } else if (crash) {
            worker.onerror(new Event('error'))
          } else {
            worker.converted.push(data.input)
            const answer = () => worker.onmessage({ data: { id: data.id, output: worker[data.direction](data.input) } })
            if (hold(data.input)) worker.held.push(answer)
            else answer()
          }
        }, 0)
      },
      held: [],
      release() {
        for (const answer of worker.held.splice(0)) answer()
      },
    }
    made.push(worker)
    return worker
  }
  return { made, createWorker }
}

const setup = [['SetSanitize', true], ['SetVditorWYSIWYG', true]]
const ready = () => new Promise((resolve) => setTimeout(resolve, 5))

describe('converting the pieces of a document in workers', () => {
  test('pieces come back in order, spread over the workers, with the markup the page would make', async () => {
    const { made, createWorker } = fakeWorkers()
    const here = converter(['SetSanitize', 'SetVditorWYSIWYG'])
    const parallel = parallelConversion({ scriptUrl: 'x', setup, convertHere: here, count: 2, createWorker })
    expect(await parallel.convert(['a', 'b'])).toBe(null) // not ready yet: the page converts
    await ready()
    const pieces = ['one', 'two', 'three']
    expect(await parallel.convert(pieces)).toEqual(pieces.map(here))
    expect(made.map((worker) => worker.converted)).toEqual([['one', 'three'], ['two']])
    // the markup is kept under the settings it was checked against, without converting the sample again
    expect(parallel.workerSettings()).toBe(parallel.settings())
    expect(await parallel.convert(['only one'])).toBe(null) // nothing to share
  })

  test.each([
    ['a worker whose markup differs from the page\'s', { sampleSettings: ['other'] }, converter(['SetSanitize', 'SetVditorWYSIWYG'])],
    ['the page\'s converter set up otherwise since the workers started', {}, converter(['changed'])],
    ['a worker that fails', { crash: true }, converter(['SetSanitize', 'SetVditorWYSIWYG'])],
  ])('%s: the page converts by itself', async (_, workerOptions, convertHere) => {
    const { createWorker } = fakeWorkers(workerOptions)
    const parallel = parallelConversion({ scriptUrl: 'x', setup, convertHere, count: 2, createWorker })
    await ready()
    expect(await parallel.convert(['a', 'b'])).toBe(null)
  })

  test('no workers to be had: the page converts by itself', async () => {
    const createWorker = () => {
      throw new Error('no workers')
    }
    const parallel = parallelConversion({ scriptUrl: 'x', setup, convertHere: converter([]), createWorker })
    expect(await parallel.convert(['a', 'b'])).toBe(null)
  })
})

describe('converting the editing area back to Markdown in a worker', () => {
  const settings = ['SetSanitize', 'SetVditorWYSIWYG']

  test('the worker answers what the page would', async () => {
    const { made, createWorker } = fakeWorkers()
    const markdownHere = converterBack(settings)
    const parallel = parallelConversion({ scriptUrl: 'x', setup, convertHere: converter(settings), markdownHere, count: 2, createWorker })
    expect(await parallel.toMarkdown('<p>a</p>')).toBe(null) // not ready yet: the page converts
    await ready()
    expect(await parallel.toMarkdown('<p>a</p>')).toBe(markdownHere('<p>a</p>'))
    expect(made.flatMap((worker) => worker.converted)).toEqual(['<p>a</p>'])
  })

  test.each([
    ['a worker whose way back differs from the page\'s', { sampleBackSettings: ['other'] }, settings],
    ['the page\'s way back set up otherwise since the workers started', {}, ['changed']],
    ['a worker that fails', { crash: true }, settings],
    ['no way back given', {}, null],
  ])('%s: the page converts by itself', async (_, workerOptions, settingsLater) => {
    const { createWorker } = fakeWorkers(workerOptions)
    let back = converterBack(settings)
    const markdownHere = settingsLater && ((markup) => back(markup))
    const parallel = parallelConversion({ scriptUrl: 'x', setup, convertHere: converter(settings), markdownHere, count: 2, createWorker })
    await ready()
    if (settingsLater) back = converterBack(settingsLater)
    expect(await parallel.toMarkdown('<p>a</p>')).toBe(null)
  })
})

describe('workers that do not answer in time', () => {
  const settings = ['SetSanitize', 'SetVditorWYSIWYG']
  const until = (check) =>
    new Promise((resolve) => {
      const poll = () => (check() ? resolve() : setTimeout(poll, 1))
      poll()
    })

  test('the page converts by itself, the late answers are dropped, and new work goes to the idle workers', async () => {
    const { made, createWorker } = fakeWorkers({ hold: (input) => input.startsWith('large') })
    const markdownHere = converterBack(settings)
    const given = []
    const parallel = parallelConversion({
      scriptUrl: 'x',
      setup,
      convertHere: converter(settings),
      markdownHere,
      count: 3,
      createWorker,
      answerWithinMs: (characters) => {
        given.push(characters)
        return 20
      },
    })
    await ready()
    // one worker stuck on a large document: the pieces given to it are given up on
    expect(await parallel.toMarkdown('large document')).toBe(null)
    expect(await parallel.convert(['large piece', 'b'])).toBe(null)
    expect(given).toEqual(['large document'.length, 'large piece'.length + 1])
    const stuck = made.filter((worker) => worker.held.length > 0)
    expect(stuck).toHaveLength(2)
    // the stuck workers answer at last: nothing waits for those answers any more
    for (const worker of stuck) worker.release()
    // while they are busy no more, the next pieces go to all of them again, and each answers its own request
    const pieces = ['one', 'two', 'three']
    expect(await parallel.convert(pieces)).toEqual(pieces.map(converter(settings)))
    expect(await parallel.toMarkdown('<p>a</p>')).toBe(markdownHere('<p>a</p>'))
  })

  test('a worker still busy gets no new work while another is idle', async () => {
    const { made, createWorker } = fakeWorkers({ hold: (input) => input === 'large document' })
    const parallel = parallelConversion({
      scriptUrl: 'x',
      setup,
      convertHere: converter(settings),
      markdownHere: converterBack(settings),
      count: 2,
      createWorker,
      answerWithinMs: () => 10_000,
    })
    await ready()
    const slow = parallel.toMarkdown('large document')
    await until(() => made.some((worker) => worker.held.length > 0))
    const [busy, idle] = made[0].held.length > 0 ? made : [...made].reverse()
    expect(await parallel.convert(['a', 'b'])).toEqual(['a', 'b'].map(converter(settings)))
    expect(idle.converted).toEqual(['a', 'b'])
    busy.release()
    expect(await slow).toBe(converterBack(settings)('large document'))
  })
})
