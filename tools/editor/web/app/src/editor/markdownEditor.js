import Vditor from 'vditor'
import 'vditor/dist/index.css'
import { outOfLayout } from './outOfLayout.js'
import { editingArea } from './textSnapshot.js'
import { markdownChunks } from './markdownChunks.js'

/**
 * Creates the Markdown component on the element with id "vditor". It is ready once its `after` has run.
 *
 * A whole document put into it (`setValue`) is rendered while its editing area is out of the layout: the
 * component highlights code blocks one by one right after it fills the area, and reads each one back through
 * the layout, which with the area shown costs one layout of the whole document per code block.
 *
 * A fill that starts a new undo history starts it again once the code blocks are highlighted: the component
 * takes the history's first state before that, so its first undo step after the fill would compare the whole
 * document with its unhighlighted self (about a second on 100 KB with many code blocks) and could bring the
 * unhighlighted blocks back.
 */
export function createVditor(options) {
  const instance = new Vditor('vditor', {
    ...options,
    after: () => {
      convertInPieces(instance.vditor.lute)
      options.after?.()
    },
  })
  loadHighlighter(options.preview?.hljs ?? {}, options.cdn ?? '')
  const setValue = instance.setValue.bind(instance)
  let fills = 0
  instance.setValue = (markdown, clearStack) => {
    const fill = ++fills
    // queued before the area is put back, so it runs while the area is still out of the layout
    if (clearStack) setTimeout(() => fill === fills && instance.clearStack(), 0)
    return outOfLayout(editingArea(instance), () => setValue(markdown, clearStack))
  }
  return instance
}

/** The converter of Markdown to the component's markup takes a large document in pieces (see markdownChunks). */
function convertInPieces(lute) {
  const convert = lute.Md2VditorDOM.bind(lute)
  lute.Md2VditorDOM = (markdown) => {
    const pieces = markdownChunks(markdown)
    return pieces.length === 1 ? convert(markdown) : pieces.map(convert).join('')
  }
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
