import Vditor from 'vditor'
import 'vditor/dist/index.css'
import { outOfLayout, whenShown } from './outOfLayout.js'
import { editingArea, laterSnapshot } from './textSnapshot.js'
import { markdownChunks } from './markdownChunks.js'
import { previewRendering } from './previewRendering.js'
import { converterSetup, parallelConversion } from './parallelConversion.js'
import { recentConversions } from './recentConversions.js'
import { insertTypedText } from './typedText.js'
import { guardConverter } from './pageSafeMarkup.js'
import { safeRendererMarkup } from './rendererMarkup.js'
import { keepMindMapHighlighterManual } from './mindMapHighlighter.js'
import { embeddedPictures } from './embeddedPictures.js'

keepMindMapHighlighterManual()
// what the renderers draw into a document (the Editor page's and the preview window's) passes the page's rules
Vditor.setRendererMarkupFilter((html) => safeRendererMarkup(html))

// the length of the pieces the workers convert: small ones keep every worker busy until the last piece
const WORKER_PIECE_SIZE = 8_000

// what a user does to change the text: the component's previews are all rendered first
const EDITING_EVENTS = ['keydown', 'beforeinput', 'paste', 'drop']

// what comes before any other change of the text by the user (a click on a task's box, a popover's button): the
// snapshot of the fill is taken first
const POINTING_EVENTS = ['pointerdown', 'mousedown', 'click', 'compositionstart']

/**
 * Creates the Markdown component on the element with id "vditor". It is ready once its `after` has run.
 *
 * A whole document put into it (`setValue`) is rendered while its editing area is out of the layout. The code
 * blocks' previews read the style back: read while the area is out, that brings the style of the whole document
 * up to date for nothing. So the first blocks' previews are rendered in the task that puts the area back, before
 * the first frame, whose style that is; the rest follow after the document is shown (see previewRendering).
 *
 * The snapshot of a fill (`filledSnapshot`) is serialised once its previews are all rendered, or before anything
 * the user does that can change the text, whichever comes first: serialising a large document costs a good part
 * of a second, which the document's first frame no longer waits for.
 *
 * A fill that starts a new undo history starts it once the code blocks are rendered: the history's first state
 * is the document as it stays, so the first undo step after the fill compares only what the user changed (not the
 * whole document with its unrendered self, about a second on 100 KB with many code blocks) and never brings
 * unrendered blocks back. A change the user starts before that renders the rest and starts the history first.
 */
export function createVditor(options) {
  const previews = previewRendering({ whenShown })
  const pictures = embeddedPictures()
  const instance = new Vditor('vditor', {
    ...options,
    renderPreviews: previews.render,
    ...(options.input && { input: (text) => options.input(pictures.restore(text)) }),
    after: () => {
      startWorkers = convertInPieces(instance, options.cdn ?? '', pictures)
      guardConverter(instance.vditor.lute)
      for (const type of EDITING_EVENTS) instance.vditor.element.addEventListener(type, finishFill, true)
      for (const type of POINTING_EVENTS) instance.vditor.element.addEventListener(type, takeFilled, true)
      insertTypedText(instance.vditor.wysiwyg.element)
      instance.vditor.toolbar?.element?.addEventListener('mousedown', finishFill, true)
      options.after?.()
    },
  })
  loadHighlighter(options.preview?.hljs ?? {}, options.cdn ?? '')

  // starts the converter threads once a document is large enough to be converted in pieces (see convertInPieces)
  let startWorkers = () => {}
  let fills = 0
  let historyWaits = false
  function startHistory() {
    if (!historyWaits) return
    historyWaits = false
    instance.clearStack()
  }
  // the latest fill's snapshot (taking it again changes nothing)
  let filled = null
  function takeFilled() {
    filled?.take()
  }
  function finishFill() {
    takeFilled()
    previews.finishNow()
    startHistory()
  }

  // the component holds stand-ins for long data addresses; whatever is read from it has them back (see embeddedPictures)
  instance.embeddedPictures = pictures
  for (const name of ['getValue', 'getHTML']) {
    const read = instance[name].bind(instance)
    instance[name] = (...args) => pictures.restore(read(...args))
  }

  const setValue = instance.setValue.bind(instance)
  instance.setValue = (fullMarkdown, clearStack) => {
    const markdown = pictures.shorten(fullMarkdown)
    takeFilled()
    const fill = ++fills
    historyWaits = false
    // the history starts below, once: the previous row's states go now
    if (clearStack) instance.vditor.undo.resetStack()
    const result = outOfLayout(editingArea(instance), () => setValue(markdown, false))
    // taken once the previews are all rendered (below), unless a change of the text or a read takes it first
    filled = laterSnapshot(instance)
    if (clearStack) historyWaits = true
    previews.whenRendered(() =>
      setTimeout(() => {
        if (fill === fills) takeFilled()
        if (clearStack && fill === fills) startHistory()
        // once the document is shown: the converter threads do not compete with the page's start and open
        startWorkers(markdown)
      }, 0),
    )
    return result
  }
  /** The snapshot of the text as the latest fill left it (see textSnapshot): null before the first fill. */
  instance.filledSnapshot = () => filled
  for (const name of ['insertValue', 'updateValue']) {
    const change = instance[name].bind(instance)
    instance[name] = (text, ...rest) => {
      finishFill()
      return change(pictures.shorten(text), ...rest)
    }
  }
  return instance
}

/**
 * The converter of Markdown to the component's markup takes a large document in pieces (see markdownChunks).
 * A document about to be put into the component can be converted beforehand, its pieces side by side in worker
 * threads (`prepareValue`, see parallelConversion): the fill of that same text then uses that markup. The markup
 * of the documents prepared last is kept: a document prepared again unchanged is not converted again.
 *
 * A snapshot of the editing area (see textSnapshot) can be converted to its text in a worker thread too
 * (`snapshotMarkdown`): null when it cannot, and the page converts it by itself.
 *
 * Each thread loads the converter's 3.8 MB script again (the page's script policy lets it take no script from the
 * page), so the threads start only with the first document large enough to be converted in pieces: a page that
 * shows only smaller documents loads the script once, and converts them as fast by itself.
 */
function convertInPieces(instance, cdn, pictures) {
  const { lute } = instance.vditor
  const convert = lute.Md2VditorDOM.bind(lute)
  let parallel = null
  const setup = converterSetup(instance.vditor.options)
  const startWorkers = (markdown) => {
    if (parallel || markdownChunks(markdown, WORKER_PIECE_SIZE).length < 2) return
    parallel = parallelConversion({
      scriptUrl: new URL(`${cdn}/dist/js/lute/lute.min.js`, globalThis.location.href).href,
      setup,
      convertHere: convert,
      markdownHere: lute.VditorDOM2Md.bind(lute),
    })
  }
  instance.snapshotMarkdown = async (snapshot) =>
    snapshot.mode === 'wysiwyg' && parallel ? pictures.restore(await parallel.toMarkdown(snapshot.content)) : null
  let prepared = null
  const recent = recentConversions()
  instance.prepareValue = async (fullMarkdown) => {
    prepared = null
    const markdown = pictures.shorten(fullMarkdown)
    const pieces = markdownChunks(markdown, WORKER_PIECE_SIZE)
    startWorkers(markdown)
    if (pieces.length < 2 || !parallel) return
    if (recent.has(markdown)) {
      const known = recent.get(markdown, parallel.settings())
      if (known !== null) {
        prepared = { markdown, markup: known }
        return
      }
    }
    const markup = await parallel.convert(pieces)
    if (!markup) return
    prepared = { markdown, markup: markup.join('') }
    recent.put(markdown, parallel.workerSettings(), prepared.markup)
  }
  lute.Md2VditorDOM = (markdown) => {
    const ready = prepared
    prepared = null // for the next conversion only
    if (ready?.markdown === markdown) return ready.markup
    const pieces = markdownChunks(markdown)
    return pieces.length === 1 ? convert(markdown) : pieces.map(convert).join('')
  }
  return startWorkers
}

/**
 * Loads the highlighter once, early: the component loads it on first use for every code block of the document
 * that needs it, each one with a script element of its own.
 */
function loadHighlighter(hljs, cdn) {
  const probe = document.createElement('div')
  probe.innerHTML = '<pre><code>0</code></pre>'
  Vditor.highlightRender({ ...hljs }, probe, cdn)
}

export { Vditor }
