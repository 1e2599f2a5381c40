// The webview holds at most 524,288 characters in a one-line text box (the address box, the table cells): longer
// text pasted or dropped into one would be cut without a word, and the cut text sent. Such a paste or drop is
// refused with a notice instead.

export const TEXT_BOX_CHARS = 524_288

/** Whether putting `text` in place of the box's selection would make its value longer than a box holds. */
export function overflowsTextBox(box, text) {
  const selected = (box.selectionEnd ?? 0) - (box.selectionStart ?? 0)
  return box.value.length - selected + text.length > TEXT_BOX_CHARS
}

/**
 * A paste and drop listener for a container of text boxes: a text too long for the box it goes to is not put in
 * (the event's default is prevented) and `refused` is called.
 * @param {() => void} refused
 */
export function refuseOverlongText(refused) {
  return (event) => {
    const box = event.target
    if (box?.tagName !== 'INPUT') return
    const text = (event.clipboardData ?? event.dataTransfer)?.getData('text/plain') ?? ''
    if (!overflowsTextBox(box, text)) return
    event.preventDefault()
    refused()
  }
}
