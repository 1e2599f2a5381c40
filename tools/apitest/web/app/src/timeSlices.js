/**
 * Spreads long work over turns of the event loop so that the page stays responsive: the work calls the answer
 * every so often; once the current slice (about `sliceMs`) is used up it waits for the next turn.
 * @param {object} [options]
 * @param {number} [options.sliceMs]
 * @param {() => boolean} [options.stillWanted] checked after each pause
 * @returns {() => Promise<boolean>} false when the work is no longer wanted and should stop
 */
export function timeSlices({ sliceMs = 12, stillWanted = () => true } = {}) {
  let sliceEnd = performance.now() + sliceMs
  return async function keepGoing() {
    if (performance.now() < sliceEnd) return true
    await new Promise((resolve) => setTimeout(resolve, 0))
    if (!stillWanted()) return false
    sliceEnd = performance.now() + sliceMs
    return true
  }
}
