/**
 * What the Markdown component's text is read from: the editing area of its current mode, as markup (or, in the
 * source mode, as characters). The component converts exactly this into its text, so two equal snapshots stand
 * for the same text; taking one costs a serialisation of the area, far less than that conversion.
 *
 * @param {object} component the component once it is ready
 * @returns {{ mode: string, content: string } | null} null when the component has no editing area yet
 */
export function textSnapshot(component) {
  const inner = component?.vditor
  const mode = inner?.currentMode
  const area = mode ? inner[mode]?.element : null
  if (!area) return null
  return { mode, content: mode === 'sv' ? area.textContent : area.innerHTML }
}

/** Whether two snapshots stand for the same text (never when one is missing). */
export function sameSnapshot(a, b) {
  return a != null && b != null && a.mode === b.mode && a.content === b.content
}
