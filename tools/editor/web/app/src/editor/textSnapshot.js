/**
 * What the Markdown component's text is read from: the editing area of its current mode, as markup (or, in the
 * source mode, as characters). The component converts exactly this into its text, so two equal snapshots stand
 * for the same text; taking one costs a serialisation of the area, far less than that conversion.
 *
 * The rendered previews of code, math and diagram blocks are left out: the text is converted from each block's
 * source, and the previews are rendered (highlighted) after a fill has returned, so that a snapshot taken right
 * after the fill still stands for the text once the previews are done. (A preview left in place but emptied makes
 * the converter fail.)
 *
 * @param {object} component the component once it is ready
 * @returns {{ mode: string, content: string } | null} null when the component has no editing area yet
 */
export function textSnapshot(component) {
  const area = editingArea(component)
  if (!area) return null
  const mode = component.vditor.currentMode
  return { mode, content: mode === 'sv' ? area.textContent : markupWithoutPreviews(area, `.vditor-${mode}__preview`) }
}

function markupWithoutPreviews(area, previews) {
  if (!area.querySelector(previews)) return area.innerHTML
  const copy = area.cloneNode(true)
  for (const preview of copy.querySelectorAll(previews)) preview.remove()
  return copy.innerHTML
}

/** The editing area of the component's current mode; null before it has one. */
export function editingArea(component) {
  const inner = component?.vditor
  const mode = inner?.currentMode
  return (mode && inner[mode]?.element) || null
}

/**
 * The text the component reads from a snapshot's editing area, as its own read would have answered when the
 * snapshot was taken. Costs the same conversion as that read: for a text needed only later, if at all.
 *
 * @param {object} component the component the snapshot was taken of
 * @param {{ mode: string, content: string }} snapshot
 */
export function snapshotText(component, snapshot) {
  const { lute } = component.vditor
  if (snapshot.mode === 'sv') return `${snapshot.content}\n`.replace(/\u00a0/g, ' ').replace(/\n\n$/, '\n')
  if (snapshot.mode === 'ir') return lute.VditorIRDOM2Md(snapshot.content)
  return lute.VditorDOM2Md(snapshot.content)
}

/** Whether two snapshots stand for the same text (never when one is missing). */
export function sameSnapshot(a, b) {
  return a != null && b != null && a.mode === b.mode && a.content === b.content
}
