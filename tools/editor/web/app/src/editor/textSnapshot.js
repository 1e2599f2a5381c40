/**
 * What the Markdown component's text is read from: the editing area of its current mode, as markup (or, in the
 * source mode, as characters). The component converts exactly this into its text, so two equal snapshots stand
 * for the same text; taking one costs a serialisation of the area, far less than that conversion.
 *
 * @param {object} component the component once it is ready
 * @returns {{ mode: string, content: string } | null} null when the component has no editing area yet
 */
export function textSnapshot(component) {
  const area = editingArea(component)
  if (!area) return null
  const mode = component.vditor.currentMode
  return { mode, content: mode === 'sv' ? area.textContent : area.innerHTML }
}

/** The editing area of the component's current mode; null before it has one. */
export function editingArea(component) {
  const inner = component?.vditor
  const mode = inner?.currentMode
  return (mode && inner[mode]?.element) || null
}

/** Whether two snapshots stand for the same text (never when one is missing). */
export function sameSnapshot(a, b) {
  return a != null && b != null && a.mode === b.mode && a.content === b.content
}
