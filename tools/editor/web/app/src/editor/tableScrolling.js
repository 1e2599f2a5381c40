/**
 * The component's stylesheet makes every table of the editing area a scroll box, so that a table wider than the
 * area scrolls sideways by itself. The engine lays out scroll boxes holding tables in a time that grows with the
 * square of their number (a document of 4,000 two-by-two tables: ~1.7 s of layout against ~0.55 s for plain
 * boxes; 8,000: ~5.6 s against ~1.2 s). Here a table is a scroll box only while its cells are wider than its box
 * (the class WIDE_TABLE, see editorContent.css); every other one looks the same without.
 *
 * Which tables are wide is decided from the sizes the engine reports after each layout (a resize observer on each
 * table, for the area's width, and on its row groups, for the cells'), never by a layout of its own: the observer
 * reports before the frame is painted, so a wide table is never shown spilling over. A table the component adds or
 * replaces (a fill, an edit, undo) is observed as it comes in.
 *
 * The class is the page's, not the text's: snapshots of the area leave it out (see textSnapshot).
 *
 * @param {Element} area the editing area
 * @returns {() => void} stops observing
 */
export function tableScrolling(area) {
  const sizes = new ResizeObserver((entries) => {
    const tables = new Set()
    for (const { target } of entries) {
      const table = target.tagName === 'TABLE' ? target : target.parentElement
      if (table?.tagName === 'TABLE' && table.isConnected) tables.add(table)
    }
    // every size is read before any class changes: a change in between would lay the area out again
    const wide = Array.from(tables, (table) => [table, table.scrollWidth > table.clientWidth])
    for (const [table, isWide] of wide) table.classList.toggle(WIDE_TABLE, isWide)
    for (const [table, isWide] of wide) if (!isWide && table.classList.length === 0) table.removeAttribute('class')
  })

  const observeTable = (table, observe) => {
    observe(table)
    for (const section of table.children) if (ROW_GROUPS.has(section.tagName)) observe(section)
  }
  const visit = (node, observe) => {
    if (node.nodeType !== Node.ELEMENT_NODE) return
    if (node.tagName === 'TABLE') observeTable(node, observe)
    else if (ROW_GROUPS.has(node.tagName)) observe(node)
    else if (node.firstElementChild) for (const table of node.getElementsByTagName('table')) observeTable(table, observe)
  }
  const observe = (element) => sizes.observe(element)
  const unobserve = (element) => sizes.unobserve(element)

  const changes = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.removedNodes) visit(node, unobserve)
      for (const node of record.addedNodes) visit(node, observe)
    }
  })
  changes.observe(area, { childList: true, subtree: true })
  for (const table of area.getElementsByTagName('table')) observeTable(table, observe)

  return () => {
    changes.disconnect()
    sizes.disconnect()
  }
}

/** The class of a table whose cells are wider than its box: a scroll box, as every table was. */
export const WIDE_TABLE = 'wideTable'

const ROW_GROUPS = new Set(['THEAD', 'TBODY', 'TFOOT'])
