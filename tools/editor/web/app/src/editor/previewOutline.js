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
