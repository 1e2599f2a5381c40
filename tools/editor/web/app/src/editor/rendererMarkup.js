// What the Markdown component's renderers write into the document area (diagrams, math, charts, outlines) is
// markup that the converter's sanitising never saw: a diagram's text can end up in it. It passes the same rules
// as a document's own markup before it reaches the page: no script, no handler attribute, no address that runs
// script, nothing that acts on the whole page, no form, no frame but of a remote web page. The one style a
// drawing keeps is its own: the rules of a style element in a drawing the renderer made, each applying only
// inside that drawing (a diagram renderer styles its drawing that way).
import { removePageAlteringElements } from './pageSafeMarkup.js'

// an address that runs script where it is followed or loaded
const SCRIPT_ADDRESS = /^(?:javascript|vbscript):/i
const DATA_ADDRESS = /^data:/i
const PICTURE_DATA = /^data:image\/(?:png|gif|jpe?g|webp|avif|bmp);/i
const ADDRESS_ATTRIBUTES = new Set(['href', 'xlink:href', 'src', 'action', 'formaction', 'data', 'poster', 'background'])
const SAFE_DRAWING_ID = /^[A-Za-z][\w-]*$/

/** The value as an address is read: without the white-space and control characters a browser skips. */
function asAddress(value) {
  // eslint-disable-next-line no-control-regex
  return value.replace(/[\u0000-\u0020\u007f-\u009f]/g, '')
}

function unsafeAttribute(name, value) {
  if (name.startsWith('on')) return true
  const address = asAddress(value)
  if (SCRIPT_ADDRESS.test(address)) return true
  if (!ADDRESS_ATTRIBUTES.has(name) || !DATA_ADDRESS.test(address)) return false
  return !(name === 'src' && PICTURE_DATA.test(address))
}

function removeUnsafeAttributes(root) {
  for (const element of root.querySelectorAll('*')) {
    for (const { name, value } of Array.from(element.attributes)) {
      if (unsafeAttribute(name.toLowerCase(), value)) element.removeAttribute(name)
    }
  }
}

/** The selectors of a list, split at its commas outside brackets and quotes. */
function selectorsOf(list) {
  const selectors = []
  let depth = 0
  let quote = ''
  let start = 0
  for (let index = 0; index < list.length; index++) {
    const char = list[index]
    if (quote) {
      if (char === '\\') index++
      else if (char === quote) quote = ''
    } else if (char === '"' || char === "'") quote = char
    else if (char === '(' || char === '[') depth++
    else if (char === ')' || char === ']') depth--
    else if (char === ',' && depth === 0) {
      selectors.push(list.slice(start, index))
      start = index + 1
    }
  }
  selectors.push(list.slice(start))
  return selectors.map((selector) => selector.trim())
}

/**
 * The selector picks only elements inside the element with the id (or that element): it begins with the id, and
 * what follows the first compound is a descendant or a child, never a sibling.
 */
function selectsWithin(selector, id) {
  const scope = '#' + id
  if (!selector.startsWith(scope)) return false
  let index = scope.length
  if (index < selector.length && !/[\s>.:[#]/.test(selector[index])) return false // a longer id
  let depth = 0
  for (; index < selector.length; index++) {
    const char = selector[index]
    if (char === '(' || char === '[') depth++
    else if (char === ')' || char === ']') depth--
    else if (depth === 0 && /[\s>+~]/.test(char)) break
  }
  const combinator = selector.slice(index).trimStart()[0]
  return combinator !== '+' && combinator !== '~'
}

/** A plain style rule (no nested rules) whose every selector stays inside the element with the id. */
function ruleWithin(rule, id) {
  if (typeof rule.selectorText !== 'string' || rule.cssRules?.length) return false
  if (rule.cssText.split('{').length !== 2) return false
  return selectorsOf(rule.selectorText).every((selector) => selectsWithin(selector, id))
}

/**
 * Keeps a style element of a drawing at the top of the renderer's markup with only its rules that apply inside
 * that drawing; any other style element goes. Returns whether the element stays.
 */
function keepDrawingStyle(style, root) {
  const drawing = style.closest('svg')
  const id = drawing?.getAttribute('id')
  if (!drawing || drawing.parentNode !== root || !id || !SAFE_DRAWING_ID.test(id)) return false
  const sheet = new CSSStyleSheet()
  try {
    sheet.replaceSync(style.textContent)
  } catch {
    return false
  }
  style.textContent = Array.from(sheet.cssRules)
    .filter((rule) => ruleWithin(rule, id))
    .map((rule) => rule.cssText)
    .join('\n')
  return true
}

/**
 * A renderer's markup as the page may hold it. Any markup is parsed: an address can hide its scheme behind
 * character references and white-space.
 * @param {string} html
 * @param {string} [pageAddress] the address the page resolves relative addresses against
 */
export function safeRendererMarkup(html, pageAddress = globalThis.location.href) {
  if (typeof html !== 'string' || !html.includes('<')) return html
  const template = document.createElement('template')
  template.innerHTML = html
  const root = template.content
  for (const script of root.querySelectorAll('script')) script.remove()
  for (const style of root.querySelectorAll('style')) if (!keepDrawingStyle(style, root)) style.remove()
  removePageAlteringElements(root, pageAddress)
  removeUnsafeAttributes(root)
  return template.innerHTML
}
