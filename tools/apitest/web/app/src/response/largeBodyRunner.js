// Runs the preparation of a large body in a worker of its own, which ends with the job.

/**
 * Prepares a body in a worker (see largeBody.js); a JSON answer carries `images`, a promise of the pictures
 * found in it, which the worker sends after the body. Answers null, with the bytes untouched, when no worker can
 * be started here; the page then does the work itself in slices.
 * @param {ArrayBuffer} bytes handed over to the worker (no longer readable here once the worker runs)
 * @param {{ encoding: string, json: boolean | null }} how
 * @returns {Promise<object | null>}
 */
export function prepareInWorker(bytes, { encoding, json }) {
  if (typeof Worker !== 'function') return Promise.resolve(null)
  return new Promise((resolve) => {
    let worker
    try {
      worker = new Worker(new URL('./largeBodyWorker.js', import.meta.url), { type: 'module' })
    } catch {
      resolve(null)
      return
    }
    let started = false
    let answered = false
    let sendImages = null
    const end = () => worker.terminate()
    worker.onerror = (event) => {
      event.preventDefault?.()
      end()
      if (!started) resolve(null)
      else if (!answered) resolve({ kind: 'error', message: event.message || 'error' })
      sendImages?.([])
    }
    worker.onmessage = ({ data }) => {
      if (data.kind === 'ready') {
        started = true
        worker.postMessage({ bytes, encoding, json }, [bytes])
      } else if (data.kind === 'images') {
        end()
        sendImages?.(data.images)
      } else {
        answered = true
        if (data.kind === 'json') data.images = new Promise((images) => (sendImages = images))
        else end()
        resolve(data)
      }
    }
  })
}
