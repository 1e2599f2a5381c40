/**
 * @typedef {object} WindowOptions
 * Everything `openWindow` needs to create a further window. Every caller gives all fifteen fields.
 * @property {string} label            the window's name, unique within the program
 * @property {string} title            the window's title (taskbar; caption when the system frame is on)
 * @property {string} url              a route of the program's own index page ("#/update") or a complete address
 * @property {number} width            inner width in logical pixels
 * @property {number} height           inner height in logical pixels
 * @property {number} minWidth         smallest inner width
 * @property {number} minHeight        smallest inner height
 * @property {boolean} center          centre the window on the screen
 * @property {boolean} decorations     system frame and caption; false = frameless
 * @property {boolean} shadow          system shadow around a frameless window
 * @property {boolean} transparent     transparent window background
 * @property {boolean} dragDropEnabled the frame reports files dragged over the window to the page
 * @property {boolean} visible         visible from creation
 * @property {boolean} maximizable     may be maximized
 * @property {boolean} resizable       may be resized
 */

/** The fields of {@link WindowOptions}, in their order, with the type each must have. */
export const WINDOW_OPTION_FIELDS = Object.freeze([
  ['label', 'string'],
  ['title', 'string'],
  ['url', 'string'],
  ['width', 'number'],
  ['height', 'number'],
  ['minWidth', 'number'],
  ['minHeight', 'number'],
  ['center', 'boolean'],
  ['decorations', 'boolean'],
  ['shadow', 'boolean'],
  ['transparent', 'boolean'],
  ['dragDropEnabled', 'boolean'],
  ['visible', 'boolean'],
  ['maximizable', 'boolean'],
  ['resizable', 'boolean'],
])

/**
 * The problems of an option record: one text per field that is missing or of the wrong type.
 * @param {Partial<WindowOptions>} options
 * @returns {string[]} empty when the record is complete
 */
export function windowOptionProblems(options) {
  if (options === null || typeof options !== 'object') return ['window options must be an object']
  const problems = []
  for (const [field, type] of WINDOW_OPTION_FIELDS) {
    if (!(field in options) || options[field] === undefined) problems.push(`${field} is missing`)
    else if (typeof options[field] !== type) problems.push(`${field} must be a ${type}`)
    else if (type === 'number' && !Number.isFinite(options[field])) problems.push(`${field} must be a finite number`)
  }
  if (problems.length === 0 && options.label === '') problems.push('label must not be empty')
  return problems
}

/**
 * Throws a TypeError naming every missing or mistyped field. A call without all fifteen fields is a fault of
 * the calling page, found the first time it runs.
 * @param {Partial<WindowOptions>} options
 * @returns {WindowOptions}
 */
export function checkWindowOptions(options) {
  const problems = windowOptionProblems(options)
  if (problems.length > 0) throw new TypeError(`incomplete window options: ${problems.join(', ')}`)
  return /** @type {WindowOptions} */ (options)
}
