/**
 * Whether two texts are the same document: texts that differ only in line breaks at their end are. The editing
 * modes end the same document with different line breaks, so that a text saved in split view read back in the
 * WYSIWYG mode differed from the saved one: switching modes after a save must not leave the row changed.
 */
export function sameDocument(a, b) {
  return withoutFinalLineBreaks(a) === withoutFinalLineBreaks(b)
}

export function withoutFinalLineBreaks(text) {
  return String(text).replace(/[\r\n]+$/, '')
}
