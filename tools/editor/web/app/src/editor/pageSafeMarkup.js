// The markup of a document never changes the page that shows it. The component's sanitising keeps elements that
// act on the whole page rather than on their place in the document: a base element re-bases every address the
// page resolves afterwards, a link loads a style sheet (or more) into the page, a meta element can refresh the
// page to another address. And a frame of the program's own origin puts the program's front end, with its
// commands, inside the document. These are taken out of the converter's markup before it reaches the page;
// the document's text keeps them.

// the elements a markup text can hold that may need taking out: only a text holding one of them is parsed
const CANDIDATE = /<(?:base|link|meta|i?frame|frameset|object|embed)[\s/>]/i
const PAGE_WIDE = 'base, link, meta'
const FRAMES = 'iframe, frame, frameset, object, embed'

/** The frame shows a web page of another origin: the only frames a document keeps. */
function showsRemotePage(frame, pageAddress) {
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
 * The markup without page-wide elements and without frames other than of remote web pages. A text without any
 * such element is returned as it is.
 * @param {string} html
 * @param {string} [pageAddress] the address the page resolves relative addresses against
 */
export function withoutPageAlteringMarkup(html, pageAddress = globalThis.location.href) {
  if (typeof html !== 'string' || !CANDIDATE.test(html)) return html
  // a template's content is inert: parsing it loads nothing and runs nothing
  const template = document.createElement('template')
  template.innerHTML = html
  for (const element of template.content.querySelectorAll(PAGE_WIDE)) element.remove()
  for (const frame of template.content.querySelectorAll(FRAMES))
    if (!showsRemotePage(frame, pageAddress)) frame.remove()
  return template.innerHTML
}

// the converter's conversions whose markup the component puts into the page
const PAGE_MARKUP_CONVERSIONS = [
  'Md2HTML',
  'Md2VditorDOM',
  'SpinVditorDOM',
  'HTML2VditorDOM',
  'Md2VditorIRDOM',
  'SpinVditorIRDOM',
  'HTML2VditorIRDOM',
  'Md2VditorSVDOM',
  'SpinVditorSVDOM',
  'HTML2VditorSVDOM',
]

/** Makes every conversion of the converter to page markup give it without page-altering elements. */
export function guardConverter(converter, pageAddress = globalThis.location.href) {
  for (const name of PAGE_MARKUP_CONVERSIONS) {
    const convert = converter[name]
    if (typeof convert !== 'function') continue
    converter[name] = (...args) => withoutPageAlteringMarkup(convert.apply(converter, args), pageAddress)
  }
  return converter
}
