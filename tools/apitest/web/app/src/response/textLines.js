// The lines of a large response body for the read-only text view, made in slices of a few milliseconds so that
// the page stays responsive while a body of many megabytes is prepared.

import { timeSlices } from '../timeSlices.js'

const LINES_PER_CHECK = 1024

/**
 * The lines of a JSON value exactly as `JSON.stringify(value, null, 2)` writes them.
 * @param {unknown} value a value read from JSON
 * @param {object} [options]
 * @param {() => boolean} [options.stillWanted] checked after each pause; false abandons the work (answer null)
 * @param {number} [options.sliceMs]
 * @returns {Promise<string[] | null>}
 */
export async function jsonTextLines(value, options = {}) {
  const pads = ['']
  const pad = (depth) => (pads[depth] ??= pad(depth - 1) + '  ')
  const lines = []
  const stack = []

  function open(prefix, node, depth, trailing) {
    if (node === null || typeof node !== 'object') {
      lines.push(prefix + JSON.stringify(node) + trailing)
      return
    }
    const keys = Array.isArray(node) ? null : Object.keys(node)
    const count = keys === null ? node.length : keys.length
    const [opening, closing] = keys === null ? ['[', ']'] : ['{', '}']
    if (count === 0) {
      lines.push(prefix + opening + closing + trailing)
      return
    }
    lines.push(prefix + opening)
    stack.push({ node, keys, count, index: 0, depth, close: pad(depth) + closing + trailing })
  }

  open('', value, 0, '')
  const keepGoing = timeSlices(options)
  let sinceCheck = 0
  while (stack.length > 0) {
    const frame = stack[stack.length - 1]
    if (frame.index >= frame.count) {
      lines.push(frame.close)
      stack.pop()
    } else {
      const index = frame.index++
      const key = frame.keys === null ? index : frame.keys[index]
      const prefix = pad(frame.depth + 1) + (frame.keys === null ? '' : JSON.stringify(key) + ': ')
      open(prefix, frame.node[key], frame.depth + 1, index < frame.count - 1 ? ',' : '')
    }
    if (++sinceCheck >= LINES_PER_CHECK) {
      sinceCheck = 0
      if (!(await keepGoing())) return null
    }
  }
  return lines
}
