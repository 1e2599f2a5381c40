// Areas out of the layout: the display each had before, and how many fills are still waiting to put it back.
const hidden = new Map()
// work waiting for the areas to be back (see whenShown)
const waitingForShow = []

/**
 * Runs `fill` with the area taken out of the layout until the next task, after the highlighting that the
 * component starts in the same task (its scripts already loaded) has run. Fills that overlap share one hiding.
 */
export function outOfLayout(area, fill) {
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
      if (hidden.size === 0) runShown()
    }, 0)
  }
}

/**
 * Runs `work` in the task that puts the areas back into the layout, once they are back: what reads the style then
 * reads the style the first frame needs anyway (read while an area is out, it brings the whole document's style
 * up to date for nothing). At once when no area is out of the layout.
 */
export function whenShown(work) {
  if (hidden.size === 0) return work()
  waitingForShow.push(work)
}

function runShown() {
  for (const work of waitingForShow.splice(0)) {
    try {
      work()
    } catch (error) {
      // the others still run; the error is reported as an uncaught one
      setTimeout(() => {
        throw error
      }, 0)
    }
  }
}
