// Texts the toolbar, a drop or a paste put into the document at the caret. Each starts on a line of its own and
// ends its line, so that a block (a fenced chart sample, a picture, an HTML element) never joins the text around
// it: in the middle of a paragraph the paragraph is split around the insertion.

/** `text` as a block of its own: a blank line before and after it. */
export function asOwnBlock(text) {
  return '\n\n' + text + '\n\n'
}

/** Inserts `text` at the component's caret as a block of its own. */
export function insertBlock(editor, text) {
  editor.insertValue(asOwnBlock(text))
}
