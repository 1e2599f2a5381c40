/**
 * Renders the previews of a fill's code blocks (highlighting, copy button, line numbers): the first ones as soon as
 * the filled document is shown (`whenShown`), before its first frame, the rest in later tasks, a slice of about
 * `sliceMs` each, so a document with many code blocks shows before all of them are done. A document opens at its
 * top, so the first blocks are the ones in view; the others are done within moments, before a user reaches them.
 *
 * Whatever is still waiting is done at once when the user is about to change the text (`finishNow`), so an edit
 * never meets a half-rendered document. A newer fill drops what an older one left waiting: its blocks are gone.
 * A block that is no longer in the document, or that was rendered meanwhile (the component renders a block the
 * user edits), is skipped.
 *
 * The blocks of one task are rendered within the component's `together`: what each block reads back through the
 * style is then read for all of them at once, not once per block.
 *
 * @param {object} [options]
 * @param {number} [options.first] how many blocks render when the document is shown
 * @param {number} [options.sliceMs] how long a later task renders before it leaves the rest to the next one
 * @param {(task: () => void) => void} [options.start] queues a fill's first later task (after the next frame)
 * @param {(task: () => void) => void} [options.later] queues a task
 * @param {(work: () => void) => void} [options.whenShown] runs work once the filled document is shown (at once
 *   by default)
 * @param {() => number} [options.now] a clock in milliseconds
 */
export function previewRendering({
  first = 16,
  sliceMs = 50,
  start = (task) => requestAnimationFrame(() => setTimeout(task, 0)),
  later = (task) => setTimeout(task, 0),
  whenShown = (work) => work(),
  now = () => performance.now(),
} = {}) {
  let waiting = []
  let renderOne = null
  let together = runNow
  let whenDone = null
  let fill = 0

  function renderWaiting(until, most = Infinity) {
    let count = 0
    together(() => {
      // at least one block a task, however busy the machine
      do {
        const preview = waiting.shift()
        count++
        if (preview.isConnected && preview.getAttribute('data-render') === '2') renderOne(preview)
      } while (waiting.length > 0 && count < most && now() < until)
    })
    if (waiting.length > 0) return false
    const done = whenDone
    whenDone = null
    done?.()
    return true
  }

  function nextSlice(ofFill, queue) {
    queue(() => {
      // a newer fill, or a change of the text that rendered everything
      if (ofFill !== fill || waiting.length === 0) return
      if (!renderWaiting(now() + sliceMs)) nextSlice(ofFill, later)
    })
  }

  return {
    /**
     * The component's hook: renders `previews` of a fill with `render`, the first at once; `renderTogether(work)`
     * runs work that renders several of them.
     */
    render(previews, render, renderTogether = runNow) {
      const ofFill = ++fill
      renderOne = render
      together = renderTogether
      whenDone = null
      waiting = previews.slice()
      if (waiting.length === 0) return
      whenShown(() => {
        // a newer fill, or a change of the text that rendered everything
        if (ofFill !== fill || waiting.length === 0) return
        if (!renderWaiting(Infinity, first)) nextSlice(ofFill, start)
      })
    },
    /** Runs `done` once the latest fill's previews are all rendered: at once when they are, else in the task that ends them. */
    whenRendered(done) {
      if (waiting.length === 0) done()
      else whenDone = done
    },
    /** Renders at once whatever is still waiting. */
    finishNow() {
      if (waiting.length > 0) renderWaiting(Infinity)
    },
    /** Whether blocks of the latest fill are still waiting. */
    get waiting() {
      return waiting.length > 0
    },
  }
}

function runNow(work) {
  return work()
}
