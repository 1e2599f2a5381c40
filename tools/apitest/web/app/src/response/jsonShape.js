// How large a JSON value becomes when it is shown: the views write it indented by two spaces, and a value nested
// deeply grows with every level (a few kilobytes nested thousands deep become many megabytes of indentation).

/**
 * The nesting depth of a JSON value (levels of non-empty arrays and objects) and the length of
 * `JSON.stringify(value, null, 2)`, found without writing the text and without recursion. The walk stops as soon
 * as the depth passes `maxDepth` or the length passes `maxLength`; `fits` tells whether it got to the end.
 * @param {unknown} value a value read from JSON
 * @param {{ maxDepth?: number, maxLength?: number }} [limits]
 * @returns {{ depth: number, length: number, fits: boolean }}
 */
export function jsonShape(value, { maxDepth = Infinity, maxLength = Infinity } = {}) {
  const nodes = [value]
  const levels = [0]
  let depth = 0
  let length = 0
  while (nodes.length > 0) {
    const node = nodes.pop()
    const level = levels.pop()
    if (node === null || typeof node !== 'object') {
      length += JSON.stringify(node).length
      continue
    }
    const keys = Array.isArray(node) ? null : Object.keys(node)
    const count = keys === null ? node.length : keys.length
    length += 2 // the brackets
    if (count === 0) continue
    if (level + 1 > depth) depth = level + 1
    // each member on a line of its own, indented one level more, commas between; the closing bracket on a line
    length += count * (1 + 2 * (level + 1)) + (count - 1) + 1 + 2 * level
    for (let index = count - 1; index >= 0; index--) {
      if (keys !== null) length += JSON.stringify(keys[index]).length + 2 // the name and ": "
      nodes.push(keys === null ? node[index] : node[keys[index]])
      levels.push(level + 1)
    }
    if (depth > maxDepth || length > maxLength) return { depth, length, fits: false }
  }
  return { depth, length, fits: true }
}
