import { describe, expect, test } from 'vitest'
import { parallelConversion } from '../src/editor/parallelConversion.js'

/** A converter that tags its markup with its settings, the way the real one's output follows its settings. */
function converter(settings) {
  return (markdown) => `<${settings.join(',')}>${markdown}`
}

/**
 * Workers that run the converter they are set up with, answering in a later task; `sampleSettings` gives a
 * worker other settings for its sample (a worker whose markup is not the page's). `crash` makes a worker fail.
 */
function fakeWorkers({ sampleSettings = null, crash = false } = {}) {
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
            worker.convert = converter(names)
            worker.onmessage({ data: { ready: true, sample: converter(sampleSettings ?? names)(data.sample) } })
          } else if (crash) {
            worker.onerror(new Event('error'))
          } else {
            worker.converted.push(data.markdown)
            worker.onmessage({ data: { id: data.id, markup: worker.convert(data.markdown) } })
          }
        }, 0)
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
