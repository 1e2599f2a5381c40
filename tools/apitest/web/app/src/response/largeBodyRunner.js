// Runs the preparation of large bodies in a worker. The worker is started with the first large body and then kept
// waiting for the next one, so that later bodies pay neither its start nor a first run of its code; a body that
// comes while the kept worker is still busy gets a worker of its own.

let waiting = null // a started worker without a job, or the promise of one being started

/** A started worker (it said "ready"), or null when no worker can run here. */
function startWorker() {
  if (typeof Worker !== 'function') return Promise.resolve(null)
  return new Promise((resolve) => {
    let worker
    try {
      worker = new Worker(new URL('./largeBodyWorker.js', import.meta.url), { type: 'module' })
    } catch {
      resolve(null)
      return
    }
    worker.onerror = (event) => {
      event.preventDefault?.()
      worker.terminate()
      resolve(null)
    }
    worker.onmessage = ({ data }) => {
      if (data?.kind === 'ready') resolve(worker)
    }
  })
}

function takeWorker() {
  const worker = waiting ?? startWorker()
  waiting = null
  return worker
}

function putBack(worker) {
  worker.onmessage = worker.onerror = null
  if (waiting) worker.terminate()
  else waiting = Promise.resolve(worker)
}

/**
 * Prepares a body in a worker (see largeBody.js); a JSON answer carries `images`, a promise of the pictures
 * found in it, which the worker sends after the body. Answers null, with the bytes untouched, when no worker can
 * run here; the page then does the work itself in slices.
 * @param {ArrayBuffer} bytes handed over to the worker (no longer readable here once the worker has them)
 * @param {{ encoding: string, json: boolean | null, minLength?: number }} how
 * @returns {Promise<object | null>}
 */
export async function prepareInWorker(bytes, { encoding, json, minLength }) {
  const worker = await takeWorker()
  if (!worker) return null
  return new Promise((resolve) => {
    let answered = false
    let sendImages = null
    worker.onerror = (event) => {
      event.preventDefault?.()
      worker.terminate()
      if (!answered) resolve({ kind: 'error', message: event.message || 'error' })
      sendImages?.([])
    }
    worker.onmessage = ({ data }) => {
      if (data.kind === 'images') {
        putBack(worker)
        sendImages?.(data.images)
        return
      }
      answered = true
      if (data.kind === 'json') data.images = new Promise((images) => (sendImages = images))
      else putBack(worker)
      resolve(data)
    }
    worker.postMessage({ bytes, encoding, json, minLength }, [bytes])
  })
}
