// The worker that makes large bodies ready (see largeBody.js). It says { kind: 'ready' } once it runs, then
// answers one job { bytes, encoding, json, minLength } with the prepared body (or { kind: 'error', message }) and, for JSON,
// a second message { kind: 'images', images } with the pictures found in it.
import { collectJsonImages } from '../images/imageDiscovery.js'
import { prepareLargeBody, transferablesOf } from './largeBody.js'

function answer(message) {
  self.postMessage(message, transferablesOf(message))
}

self.onmessage = ({ data }) => {
  let value
  try {
    const prepared = prepareLargeBody(new TextDecoder(data.encoding).decode(data.bytes), data)
    value = prepared.value
    delete prepared.value
    answer(prepared)
  } catch (failure) {
    answer({ kind: 'error', message: failure?.message ?? String(failure) })
    return
  }
  if (value === undefined) return
  let images = []
  try {
    images = collectJsonImages(value)
  } catch {
    // a value too deep to walk has no pictures to show
  }
  answer({ kind: 'images', images })
}
answer({ kind: 'ready' })
