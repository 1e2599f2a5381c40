const MODES = ['sv', 'wysiwyg', 'ir']

/**
 * Tells whether the Markdown component's text can have changed since a mark, without reading the text (a read
 * converts the whole document).
 *
 * The component reads its text from the editing area of its current mode alone (that area's markup, or its
 * characters), so with the same mode and no change to the nodes, characters or attributes inside the areas, its
 * text is the same. Changes are seen by a mutation observer on the component's element; an area's own attributes
 * (its display while it is filled) are not part of its text and do not count.
 *
 * @param {object} component the component once it is ready
 * @returns {{ mark: () => object, changedSince: (mark: object) => boolean } | null}
 *   null when the component (not ready yet, or without a page) cannot be watched
 */
export function watchComponentChanges(component) {
  const inner = component?.vditor
  const root = inner?.element
  const areas = new Set(MODES.map((mode) => inner?.[mode]?.element).filter(Boolean))
  if (!root || areas.size === 0 || typeof MutationObserver !== 'function') return null
  let generation = 0
  const count = (records) => {
    if (records.some((record) => !(record.type === 'attributes' && areas.has(record.target)))) generation++
  }
  const observer = new MutationObserver(count)
  observer.observe(root, { subtree: true, childList: true, characterData: true, attributes: true })
  // records not yet handed to the observer's callback are counted first
  const settle = () => count(observer.takeRecords())
  const watch = {
    /** A mark for the component's text as it is now. */
    mark() {
      settle()
      return { watch, generation, mode: inner.currentMode }
    },
    /** Whether the text can differ from the one at `mark` (a mark of another watch tells nothing). */
    changedSince(mark) {
      settle()
      return mark?.watch !== watch || mark.generation !== generation || mark.mode !== inner.currentMode
    },
  }
  return watch
}
