// Finding picture addresses in a response: in every text of a JSON value and in six kinds of HTML attributes.
import { isHttpUrl } from '../response/textTests.js'
import { timeSlices } from '../timeSlices.js'

const IMAGE_EXTENSION = /\.(png|jpe?g|gif|webp|bmp|svg|avif|ico)(?:[?#].*)?$/i
const IMAGE_KEY_WORDS = /img|image|avatar|icon|logo|photo|pic|picture|cover|thumb|thumbnail|banner|poster|qrcode/i
const DATA_IMAGE_PREFIX = 'data:image/'
const IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*$/

/** A data picture address, or an address ending in a picture extension (a query or fragment may follow). */
export function isImageUrl(value) {
  if (typeof value !== 'string') return false
  return value.startsWith(DATA_IMAGE_PREFIX) || IMAGE_EXTENSION.test(value)
}

/** The key path names something picture-like, anywhere and in any letter case. */
export function isImageKeyPath(keyPath) {
  return IMAGE_KEY_WORDS.test(String(keyPath ?? ''))
}

/**
 * The picture addresses inside one text. A key path that names a picture makes any http(s) text count.
 * @param {unknown} value
 * @param {string} [keyPath]
 * @returns {string[]}
 */
export function imageCandidates(value, keyPath = '') {
  if (value === undefined || value === null || value === '') return []
  const text = String(value).trim()
  if (text.startsWith(DATA_IMAGE_PREFIX) || isImageUrl(text)) return [text]
  if (isHttpUrl(text) && isImageKeyPath(keyPath)) return [text]
  if (text.includes(',')) {
    return text
      .split(',')
      .map((part) => part.trim().split(/\s/)[0])
      .filter(isImageUrl)
  }
  return (text.match(/https?:\/\/[^\s"'<>]+/gi) ?? []).filter(isImageUrl)
}

/**
 * The picture addresses of a srcset attribute: each comma-separated candidate's address (its first word), one
 * candidate alone too ("s.webp 1x").
 * @param {string} srcset
 */
export function srcsetCandidates(srcset) {
  return String(srcset ?? '')
    .split(',')
    .map((part) => part.trim().split(/\s/)[0])
    .filter(isImageUrl)
}

/**
 * The label under a picture: the media type of a data address, the picture extension in capitals, or "IMAGE".
 * @param {string} url
 */
export function imageTypeLabel(url) {
  if (url.startsWith(DATA_IMAGE_PREFIX)) {
    const semicolon = url.indexOf(';')
    return semicolon >= 0 ? url.slice(5, semicolon) : url.slice(5, 30)
  }
  const match = IMAGE_EXTENSION.exec(url)
  return match ? match[1].toUpperCase() : 'IMAGE'
}

/** How a member name is written in a path: an identifier as it is, anything else in brackets and quotes. */
export function jsonPathSegment(name) {
  return IDENTIFIER.test(name) ? name : `["${name.replace(/"/g, '\\"')}"]`
}

/**
 * Makes a relative picture address absolute against the response's final address; data and http(s) addresses
 * and addresses that cannot be resolved stay as they are.
 */
export function resolveImageUrl(url, baseUrl) {
  if (!url || url.startsWith(DATA_IMAGE_PREFIX) || isHttpUrl(url)) return url
  try {
    return new URL(url, baseUrl).href
  } catch {
    return url
  }
}

/**
 * Adds one card unless the address is empty or the pair of path and address was seen in this collection.
 * @param {object[]} list
 * @param {Set<string>} seen
 */
export function addImage(list, seen, path, url) {
  const address = String(url ?? '').trim()
  if (address === '') return
  const pair = `${path}|${address}`
  if (seen.has(pair)) return
  seen.add(pair)
  list.push({ path, url: address, type: imageTypeLabel(address), fitMode: 'cover', loadError: false })
}

const NODES_PER_STEP = 2048

/** The path of a walk frame, made when first needed: most texts of a large response need none. */
function framePath(frame) {
  const unresolved = []
  for (let at = frame; at.path === null; at = at.parent) unresolved.push(at)
  for (let i = unresolved.length - 1; i >= 0; i--) unresolved[i].path = unresolved[i].parent.path + unresolved[i].segment
  return frame.path
}

function childSegment(frame, key) {
  return frame.names === null ? `[${key}]` : `.${jsonPathSegment(key)}`
}

/** The pictures of one text; its path is made only when the text can hold a picture. */
function addTextImages(list, seen, text, pathOf) {
  if (text === '') return
  const trimmed = text.trim()
  const mayHoldPicture = isImageUrl(trimmed) || /https?:\/\//i.test(trimmed) || trimmed.includes(',')
  if (!mayHoldPicture) return
  const path = pathOf()
  for (const url of imageCandidates(text, path)) addImage(list, seen, path, url)
}

/**
 * Walks a JSON value depth first from the path "Body", adding the pictures of every text to the list. It keeps
 * its own stack of containers, so a deeply nested value cannot exhaust the call stack, and pauses (yields) every
 * few thousand values so that a caller can spread a large walk over several turns of the event loop.
 */
function* jsonImageWalk(value, list) {
  const seen = new Set()
  if (typeof value === 'string') {
    addTextImages(list, seen, value, () => 'Body')
    return
  }
  if (value === null || typeof value !== 'object') return
  const container = (node, parent, segment) => ({
    node,
    names: Array.isArray(node) ? null : Object.keys(node),
    index: 0,
    parent,
    segment,
    path: parent === null ? 'Body' : null,
  })
  const stack = [container(value, null, '')]
  let steps = 0
  while (stack.length > 0) {
    if (++steps % NODES_PER_STEP === 0) yield
    const frame = stack[stack.length - 1]
    const count = frame.names === null ? frame.node.length : frame.names.length
    if (frame.index >= count) {
      stack.pop()
      continue
    }
    const key = frame.names === null ? frame.index : frame.names[frame.index]
    frame.index++
    const child = frame.node[key]
    if (typeof child === 'string') {
      addTextImages(list, seen, child, () => framePath(frame) + childSegment(frame, key))
    } else if (child !== null && typeof child === 'object') {
      stack.push(container(child, frame, childSegment(frame, key)))
    }
  }
}

/**
 * The pictures in every text of a JSON value.
 * @param {unknown} value
 */
export function collectJsonImages(value) {
  const list = []
  for (const _ of jsonImageWalk(value, list));
  return list
}

/**
 * The same walk spread over turns of the event loop, each at most about `sliceMs` long, so that the page stays
 * responsive while a large response is searched.
 * @param {unknown} value
 * @param {object} [options]
 * @param {() => boolean} [options.stillWanted] checked after each pause; false abandons the walk (answer null)
 * @param {number} [options.sliceMs]
 * @returns {Promise<object[] | null>}
 */
export async function collectJsonImagesInSlices(value, options = {}) {
  const list = []
  const keepGoing = timeSlices(options)
  for (const _ of jsonImageWalk(value, list)) {
    if (!(await keepGoing())) return null
  }
  return list
}

export const HTML_IMAGE_SOURCES = Object.freeze([
  ['img[src]', 'src'],
  ['source[srcset]', 'srcset'],
  ['img[srcset]', 'srcset'],
  ['meta[property="og:image"]', 'content'],
  ['meta[name="twitter:image"]', 'content'],
  ['link[rel~="icon"]', 'href'],
])

/**
 * The pictures of an HTML document, read as an inert document (no script runs, nothing loads).
 * @param {string} html
 * @param {string} finalUrl the response's final address, against which relative addresses are resolved
 * @param {typeof DOMParser} [Parser]
 */
export function collectHtmlImages(html, finalUrl, Parser = globalThis.DOMParser) {
  const list = []
  const seen = new Set()
  const document = new Parser().parseFromString(String(html ?? ''), 'text/html')
  for (const [selector, attribute] of HTML_IMAGE_SOURCES) {
    document.querySelectorAll(selector).forEach((element, index) => {
      if (!element.hasAttribute(attribute)) return
      const value = element.getAttribute(attribute)
      for (const url of attribute === 'srcset' ? srcsetCandidates(value) : imageCandidates(value)) {
        addImage(list, seen, `HTML.${selector}[${index}].${attribute}`, resolveImageUrl(url, finalUrl))
      }
    })
  }
  return list
}

/** "contain" for a small picture (below 220 x 140 pixels), else "cover". */
export function fitModeFor(naturalWidth, naturalHeight) {
  return naturalWidth < 220 || naturalHeight < 140 ? 'contain' : 'cover'
}
