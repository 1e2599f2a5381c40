// Areas out of the layout: the display each had before, and how many fills are still waiting to put it back.
const hidden = new Map()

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
    }, 0)
  }
}
