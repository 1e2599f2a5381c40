/**
 * A character typed into the editing area is put into its text node by the page, not by the engine's editing
 * command, wherever both give the same text and caret.
 *
 * The engine's command for a typed character ends by computing the input method's view of the caret: the whole
 * editable text and the caret's offset in it, three walks of the editing area (about 20 ms for 100 KB of code
 * blocks and tables), synchronously, before the input event. The frame after the key computes it again anyway,
 * and only that one reaches the input method. Inserting the character into the caret's text node, placing the caret
 * after it and sending the same input event leaves the component, the caret and the text exactly as the engine
 * would, without the first three walks.
 *
 * The engine's command does more than that only in cases left to it here: a selection to replace, a caret outside
 * a text node or at its start (the character may go into the node before), a caret at the start of a line
 * (line-break placeholders), at the end of a node that something other than text follows (unrendered text
 * removed), inside a link (a character typed at a link's edge goes outside it),
 * whitespace where the text collapses it (spaces become no-break spaces), a tab or a line break, an input method's
 * composition, overwrite mode (the Insert key), and a typing style: the style a deletion, a format command on a
 * caret or a new paragraph may leave for the next character. Such a style lasts until the engine types a
 * character or the selection is set, so after any of the engine's own edits the next character is the engine's.
 */

// the engine's editing whitespace, and line breaks that end a line in the text
const WHITESPACE = /[ \t\n\r\u00a0]/
const LINE_BREAK = /[\n\r]/
const CONTROL = /[\t\n\r]/

/**
 * Whether a typed character (`data` of a beforeinput event) can go straight into the caret's text node. `caret`
 * describes the caret: `null` when it is not one collapsed caret in a text node, else { offset, text (the node's
 * text), followedBy (see followingNode), editable, rendered, insideLink, preservesWhitespace }. `engineState`
 * says whether the engine may type differently: { overwrite, typingStyle }.
 */
export function canInsertTypedText(event, caret, engineState) {
  if (event.inputType !== 'insertText' || event.isComposing || !event.cancelable) return false
  const data = event.data
  if (!data || CONTROL.test(data)) return false
  if (engineState.overwrite || engineState.typingStyle) return false
  if (!caret || !caret.editable || !caret.rendered || caret.insideLink) return false
  const { offset, text } = caret
  if (offset <= 0 || offset > text.length) return false
  const before = text[offset - 1]
  const after = offset < text.length ? text[offset] : null
  if (LINE_BREAK.test(before)) return false
  // at the end of the node the engine may tidy up unrendered nodes that follow: none where text follows at once
  if (after === null && caret.followedBy === 'other') return false
  if (!caret.preservesWhitespace) {
    if (WHITESPACE.test(data) || WHITESPACE.test(before) || after === null || WHITESPACE.test(after)) return false
  }
  return true
}

/** The caret as canInsertTypedText reads it, within `area`; null when it is not a caret in one of its text nodes. */
export function caretInText(area, selection) {
  if (selection.rangeCount !== 1 || !selection.isCollapsed) return null
  const node = selection.anchorNode
  if (!node || node.nodeType !== Node.TEXT_NODE || !area.contains(node)) return null
  const parent = node.parentElement
  const style = getComputedStyle(parent)
  return {
    offset: selection.anchorOffset,
    text: node.data,
    followedBy: followingNode(node),
    editable: parent.isContentEditable,
    rendered: parent.checkVisibility({ visibilityProperty: true }),
    insideLink: parent.closest('a') !== null,
    preservesWhitespace: style.whiteSpaceCollapse === 'preserve' || style.whiteSpaceCollapse === 'break-spaces',
  }
}

// what follows a text node in its parent: 'nothing', 'text' (a text node with text) or 'other'
function followingNode(node) {
  const next = node.nextSibling
  if (next === null) return 'nothing'
  return next.nodeType === Node.TEXT_NODE && next.data.length > 0 ? 'text' : 'other'
}

/**
 * Types plain characters into `area` (the component's editing element) as described above. Answers a function
 * that stops it.
 */
export function insertTypedText(area) {
  const engineState = { overwrite: false, typingStyle: false }
  // Insert keys whose outcome is not known yet: the engine toggles overwrite mode on one its page did not prevent,
  // with the selection in editable text; read at the next edit, once the key's handlers all ran
  const insertKeys = []
  function settleInsertKeys() {
    for (const { event, inEditableText } of insertKeys.splice(0)) {
      if (inEditableText && !event.defaultPrevented) engineState.overwrite = !engineState.overwrite
    }
  }
  function onKeydown(event) {
    if (event.key !== 'Insert' || event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return
    const node = getSelection().anchorNode
    const element = node?.nodeType === Node.TEXT_NODE ? node.parentElement : node
    insertKeys.push({ event, inEditableText: Boolean(element?.isContentEditable) })
  }
  function onBeforeInput(event) {
    settleInsertKeys()
    if (event.inputType !== 'insertText') {
      // any other edit of the engine's may leave a typing style; typing no longer does once the engine typed
      engineState.typingStyle = true
      return
    }
    if (event.defaultPrevented) return
    const selection = getSelection()
    if (!canInsertTypedText(event, caretInText(area, selection), engineState)) return
    event.preventDefault()
    const node = selection.anchorNode
    const offset = selection.anchorOffset
    node.insertData(offset, event.data)
    selection.collapse(node, offset + event.data.length)
    const input = { inputType: 'insertText', data: event.data, bubbles: true, composed: true }
    area.dispatchEvent(new InputEvent('input', input))
  }
  function onInput(event) {
    // the engine typed a character: it applied and dropped any typing style
    if (event.isTrusted && event.inputType === 'insertText') engineState.typingStyle = false
  }
  window.addEventListener('keydown', onKeydown, true)
  area.addEventListener('beforeinput', onBeforeInput)
  area.addEventListener('input', onInput, true)
  return () => {
    window.removeEventListener('keydown', onKeydown, true)
    area.removeEventListener('beforeinput', onBeforeInput)
    area.removeEventListener('input', onInput, true)
  }
}
