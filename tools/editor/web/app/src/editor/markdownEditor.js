import Vditor from 'vditor'
import 'vditor/dist/index.css'
import { outOfLayout } from './outOfLayout.js'
import { editingArea } from './textSnapshot.js'

/**
 * Creates the Markdown component on the element with id "vditor". It is ready once its `after` has run.
 *
 * A whole document put into it (`setValue`) is rendered while its editing area is out of the layout: the
 * component highlights code blocks one by one right after it fills the area, and reads each one back through
 * the layout, which with the area shown costs one layout of the whole document per code block.
 */
export function createVditor(options) {
  const instance = new Vditor('vditor', options)
  loadHighlighter(options.preview?.hljs ?? {}, options.cdn ?? '')
  const setValue = instance.setValue.bind(instance)
  instance.setValue = (markdown, clearStack) => outOfLayout(editingArea(instance), () => setValue(markdown, clearStack))
  return instance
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
