import { nameWithoutExtension } from '../files/paths.js'

// The preview window's outline follows the reading position: the last heading above it is marked.

export const CURRENT_OUTLINE_CLASS = 'vditor-outline__item--current'
/** The scroll offset plus this is the reading position. */
export const READING_OFFSET = 500
/** A heading counts as read once its top is this far above the reading position. */
export const HEADING_MARGIN = 400

/** The headings H1 to H6 among the element's direct children, in document order. */
export function headingsOf(content) {
  return Array.from(content.children).filter((child) => /^H[1-6]$/.test(child.tagName))
}

/**
 * Marks the outline entry of the last heading whose top plus 400 lies above the position. Without a position, or
 * when no heading passes, the marks stay as they are.
 * @param {HTMLElement} content the rendered content
 * @param {HTMLElement} outline the outline column
 * @param {number} [position]
 */
export function markCurrentHeading(content, outline, position) {
  if (typeof position !== 'number') return
  for (const heading of headingsOf(content)) {
    if (heading.offsetTop + HEADING_MARGIN >= position) continue
    for (const span of outline.querySelectorAll('span')) span.classList.remove(CURRENT_OUTLINE_CLASS)
    for (const span of outline.querySelectorAll('span[data-target-id]')) {
      if (span.getAttribute('data-target-id') === heading.id) span.classList.add(CURRENT_OUTLINE_CLASS)
    }
  }
}

/**
 * The element a click in the preview leads to within the page: the heading of an outline entry, or the target
 * of a link to a fragment ("#Section-1": a heading's anchor, a footnote, a table of contents). `fragmentLink`:
 * the click is on such a link, whose address must never reach the page's hash routing. Null target: none found.
 * @param {Element} clicked the clicked element
 * @param {HTMLElement} content the rendered content
 * @param {HTMLElement} outline the outline column
 * @returns {{ target: Element|null, fragmentLink: boolean } | null} null: not a click of either kind
 */
export function inPageTarget(clicked, content, outline) {
  const document = content.ownerDocument
  if (outline.contains(clicked)) {
    // the library's fold arrows in the outline fold, nothing more
    if (clicked.closest('.vditor-outline__action')) return null
    const entry = clicked.closest('[data-target-id]')
    if (!entry || !outline.contains(entry)) return null
    return { target: document.getElementById(entry.getAttribute('data-target-id')), fragmentLink: false }
  }
  const link = clicked.closest('a[href]')
  if (!link || !content.contains(link)) return null
  const address = link.getAttribute('href')
  if (!address.startsWith('#')) return null
  let id = address.slice(1)
  try {
    id = decodeURIComponent(id)
  } catch {
    // a malformed escape: the id as written
  }
  const target = id === '' ? null : document.getElementById(id)
  return { target: target && content.contains(target) ? target : null, fragmentLink: true }
}

/**
 * Whether a link leads to the program's own pages, in whatever form its address is written (absolute, relative,
 * scheme-relative). A document's link must never turn the preview window into another of the program's pages.
 * @param {Element} link
 * @param {string} pageAddress the address of the page showing the link
 */
export function leadsToOwnPages(link, pageAddress) {
  let target
  try {
    target = new URL(link.getAttribute('href'), pageAddress)
  } catch {
    return false
  }
  const page = new URL(pageAddress)
  if (target.protocol !== page.protocol) return false
  // the program's own scheme is its pages whatever the host; web pages (a development server) by origin
  return !/^https?:$/.test(page.protocol) || target.origin === page.origin
}

/** Scrolls the pane so that the element's top is at the pane's top. */
export function scrollPaneTo(pane, element) {
  pane.scrollTop += element.getBoundingClientRect().top - pane.getBoundingClientRect().top
}

/**
 * Clicks on outline entries and on links to fragments in the preview scroll its content pane to the heading
 * (the library would scroll the window, which does not scroll here); a fragment link never changes the address,
 * and a link to any other of the program's pages does nothing.
 */
export function followInPageLinks(pane, content, outline) {
  pane.addEventListener(
    'click',
    (event) => {
      if (!(event.target instanceof Element)) return
      const found = inPageTarget(event.target, content, outline)
      if (!found) {
        const link = event.target.closest('a[href]')
        if (link && content.contains(link) && leadsToOwnPages(link, content.ownerDocument.URL)) event.preventDefault()
        return
      }
      if (found.fragmentLink) {
        event.preventDefault()
        // the library's own handler of a heading's anchor looks for the anchor by the unprefixed id
        event.stopPropagation()
      }
      if (found.target) scrollPaneTo(pane, found.target)
    },
    true,
  )
}

/** What `openWindow` gets for a row's preview window. */
export function previewWindowOptions(row) {
  return {
    label: 'editor-preview-' + row.FileID,
    title: nameWithoutExtension(row.FileName),
    url: '/#/editorpreview',
    width: 900,
    height: 650,
    minWidth: 800,
    minHeight: 650,
    center: true,
    decorations: false,
    shadow: false,
    transparent: true,
    dragDropEnabled: false,
    visible: false,
    maximizable: true,
    resizable: true,
  }
}

export const PREVIEW_PATH_KEY = 'preview_md_path'
