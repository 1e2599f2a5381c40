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
  return { mode, content: contentOf(area, mode) }
}

function contentOf(area, mode) {
  return mode === 'sv' ? area.textContent : markupWithoutPreviews(area, `.vditor-${mode}__preview`)
}

/**
 * A snapshot of the component as it is now, whose markup is serialised only when first read (or `take()`n): for
 * a snapshot of a fill, taken after the document is shown rather than before. Whoever holds it must take it
 * before anything can change the area; null when the component has no editing area.
 *
 * @param {object} component the component once it is ready
 * @returns {{ mode: string, readonly content: string, take: () => void } | null}
 */
export function laterSnapshot(component) {
  const area = editingArea(component)
  if (!area) return null
  const mode = component.vditor.currentMode
  let content = null
  const snapshot = {
    mode,
    get content() {
      content ??= contentOf(area, mode)
      return content
    },
    take() {
      void snapshot.content
    },
  }
  return snapshot
}

/**
 * The area's markup as `innerHTML` serialises it, without its previews. Only the blocks that hold a preview are
 * copied to take it out: a copy of the whole area costs as much as its serialisation again.
 */
function markupWithoutPreviews(area, previews) {
  if (!area.querySelector(previews)) return area.innerHTML
  // a node other than an element is serialised within an empty copy of the area, as the area would
  const holder = area.cloneNode(false)
  const parts = []
  for (const node of area.childNodes) {
    if (node.nodeType !== 1) {
      holder.replaceChildren(node.cloneNode(false))
      parts.push(holder.innerHTML)
    } else if (node.matches(previews)) {
      continue
    } else if (node.querySelector(previews)) {
      const copy = node.cloneNode(true)
      for (const preview of copy.querySelectorAll(previews)) preview.remove()
      parts.push(copy.outerHTML)
    } else {
      parts.push(node.outerHTML)
    }
  }
  return parts.join('')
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
  const restore = component.embeddedPictures?.restore ?? ((text) => text)
  return restore(convertedText(component.vditor.lute, snapshot))
}

function convertedText(lute, snapshot) {
  if (snapshot.mode === 'sv') return `${snapshot.content}\n`.replace(/\u00a0/g, ' ').replace(/\n\n$/, '\n')
  if (snapshot.mode === 'ir') return lute.VditorIRDOM2Md(snapshot.content)
  return lute.VditorDOM2Md(snapshot.content)
}

/** Whether two snapshots stand for the same text (never when one is missing). */
export function sameSnapshot(a, b) {
  return a != null && b != null && a.mode === b.mode && a.content === b.content
}
