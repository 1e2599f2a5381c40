import Vditor from 'vditor'
import 'vditor/dist/index.css'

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

function editingArea(instance) {
  const component = instance.vditor
  return component?.[component.currentMode]?.element ?? null
}

// Areas out of the layout: the display each had before, and how many fills are still waiting to put it back.
const hidden = new Map()

/**
 * Runs `fill` with the area taken out of the layout until the next task, after the highlighting that the
 * component starts in the same task (its scripts already loaded) has run. Fills that overlap share one hiding.
 */
function outOfLayout(area, fill) {
  if (!area) return fill()
  const entry = hidden.get(area) ?? { display: area.style.display, waiting: 0 }
  if (entry.waiting === 0) area.style.display = 'none'
  entry.waiting++
  hidden.set(area, entry)
  try {
    return fill()
  } finally {
    setTimeout(() => {
      if (--entry.waiting > 0) return
      hidden.delete(area)
      area.style.display = entry.display
    }, 0)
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
