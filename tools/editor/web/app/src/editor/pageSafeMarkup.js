// The markup of a document never changes the page that shows it. The component's sanitising keeps elements that
// act on the whole page rather than on their place in the document: a base element re-bases every address the
// page resolves afterwards, a link loads a style sheet (or more) into the page, a meta element can refresh the
// page to another address, a style element restyles the program itself, a form sends what is typed elsewhere.
// And a frame of the program's own origin puts the program's front end, with its commands, inside the document.
// These are taken out of the converter's markup before it reaches the page (a form's content stays, without the
// form); the document's text keeps them. A remote page a document frames runs in a sandbox that keeps it from
// moving the program's window anywhere. The ids and names the document's markup gives its elements are prefixed
// (see userContentIds).
import { prefixFragmentLinks, prefixIdsWithin } from './userContentIds.js'

// the elements a markup text can hold that may need taking out: only a text holding one of them is parsed
const CANDIDATE = /<(?:base|link|meta|style|form|i?frame|frameset|object|embed)[\s/>]/i
const PAGE_WIDE = 'base, link, meta'
const FRAMES = 'iframe, frame, frameset, object, embed'
// what a framed remote page may do: run as the page of its own site, with its own windows and forms, but never
// navigate the program's window (no allow-top-navigation), whatever the document's own sandbox says; a download it
// starts meets the program's own download rule, which refuses it
const REMOTE_FRAME_SANDBOX = 'allow-scripts allow-same-origin allow-forms allow-popups allow-presentation allow-downloads'
// an id or a name in markup that is shown
const NAMED = /\s(?:id|name)\s*=/i
// in the editing area, a document's own markup is shown only in the previews of its HTML blocks
const EDITING_HTML = /data-type="html-block"/
const EDITING_HTML_PREVIEWS =
  '[data-type="html-block"] > .vditor-wysiwyg__preview, [data-type="html-block"] > .vditor-ir__preview'

/** The frame shows a web page of another origin: the only frames a document keeps. */
export function showsRemotePage(frame, pageAddress) {
  if (frame.hasAttribute('srcdoc')) return false
  const address = frame.getAttribute(frame.localName === 'object' ? 'data' : 'src')
  if (!address) return false
  let url
  try {
    url = new URL(address, pageAddress)
  } catch {
    return false
  }
  return (url.protocol === 'http:' || url.protocol === 'https:') && url.origin !== new URL(pageAddress).origin
}

/**
 * Takes out of the tree the elements that act on the whole page (but style elements) and the forms (leaving their
 * content), and the frames but those of remote web pages.
 */
export function removePageAlteringElements(root, pageAddress) {
  for (const element of root.querySelectorAll(PAGE_WIDE)) element.remove()
  for (const form of root.querySelectorAll('form')) form.replaceWith(...form.childNodes)
  for (const frame of root.querySelectorAll(FRAMES)) {
    if (!showsRemotePage(frame, pageAddress)) frame.remove()
    else if (frame.localName === 'iframe') frame.setAttribute('sandbox', REMOTE_FRAME_SANDBOX)
  }
}

/**
 * The converter's markup as the page may hold it: without page-wide elements, forms and frames other than of
 * remote web pages, and with the document's ids and names prefixed. Markup that is only shown (`editing` false:
 * the preview window, the component's preview) has every id prefixed, and its links to places in the document
 * follow; in the editing area (`editing` true) the ids of the component's own blocks are its own, and only the
 * previews of the document's HTML blocks are the document's. A text with nothing to change is returned as it is.
 * @param {string} html
 * @param {{ editing?: boolean, pageAddress?: string }} [how] pageAddress: the address the page resolves relative
 *   addresses against
 */
export function safeDocumentMarkup(html, { editing = false, pageAddress = globalThis.location.href } = {}) {
  if (typeof html !== 'string') return html
  const elements = CANDIDATE.test(html)
  const named = editing ? EDITING_HTML.test(html) && NAMED.test(html) : NAMED.test(html) || html.includes('data-target-id')
  if (!elements && !named) return html
  // a template's content is inert: parsing it loads nothing and runs nothing
  const template = document.createElement('template')
  template.innerHTML = html
  const root = template.content
  if (elements) {
    for (const style of root.querySelectorAll('style')) style.remove()
    removePageAlteringElements(root, pageAddress)
  }
  if (named && editing) prefixIdsWithin(root.querySelectorAll(EDITING_HTML_PREVIEWS))
  else if (named) {
    prefixIdsWithin(root.children)
    prefixFragmentLinks(root)
  }
  return template.innerHTML
}

// the converter's conversions whose markup the component puts into the page, and whether that is the editing
// area's markup
const PAGE_MARKUP_CONVERSIONS = {
  Md2HTML: false,
  Md2VditorDOM: true,
  SpinVditorDOM: true,
  HTML2VditorDOM: true,
  Md2VditorIRDOM: true,
  SpinVditorIRDOM: true,
  HTML2VditorIRDOM: true,
  Md2VditorSVDOM: true,
  SpinVditorSVDOM: true,
  HTML2VditorSVDOM: true,
}

/** Makes every conversion of the converter to page markup give it as the page may hold it (safeDocumentMarkup). */
export function guardConverter(converter, pageAddress = globalThis.location.href) {
  for (const [name, editing] of Object.entries(PAGE_MARKUP_CONVERSIONS)) {
    const convert = converter[name]
    if (typeof convert !== 'function') continue
    converter[name] = (...args) => safeDocumentMarkup(convert.apply(converter, args), { editing, pageAddress })
  }
  return converter
}
