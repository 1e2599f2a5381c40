/**
 * A picture that another program put on the clipboard reaches the page's paste event with no files and no text
 * under this webview, so the component's own paste does nothing with it. Such a paste into the component is taken
 * over here: the picture is read through the frame's clipboard facility and embedded where the caret is, as a
 * picture whose source is a PNG data address, as the component embeds a pasted picture file.
 */

const PICTURE_ADDRESS = /^data:image\/png;base64,[A-Za-z0-9+/]+=*$/

/** Whether a paste brings nothing the component can use: no text, no markup, no files. */
export function pasteCarriesNothing(clipboardData) {
  if (!clipboardData) return false
  if (clipboardData.files?.length > 0) return false
  return clipboardData.getData('text/plain') === '' && clipboardData.getData('text/html') === ''
}

/** The Markdown of a pasted picture. */
export function pastedPictureMarkdown(address) {
  return `![image.png](${address})`
}

/**
 * @param {object} deps
 * @param {object} deps.native   readClipboardImage() -> a PNG data address, or null when the clipboard holds none
 * @param {() => object|null} deps.getEditor
 * @param {{ error: Function }} [deps.log]
 * @returns {(event: ClipboardEvent) => Promise<void>|undefined} the document's paste handler (capturing phase)
 */
export function pastedPictures({ native, getEditor, log = console }) {
  return function onPaste(event) {
    const editor = getEditor()
    const area = editor?.vditor?.element
    if (!area || !(event.target instanceof Node) || !area.contains(event.target)) return undefined
    if (!pasteCarriesNothing(event.clipboardData)) return undefined
    event.preventDefault()
    event.stopPropagation()
    return embedClipboardPicture(editor)
  }

  async function embedClipboardPicture(editor) {
    let address
    try {
      address = await native.readClipboardImage()
    } catch (error) {
      log.error(error)
      return
    }
    if (typeof address !== 'string' || !PICTURE_ADDRESS.test(address)) return
    try {
      editor.insertValue(pastedPictureMarkdown(address))
    } catch (error) {
      log.error(error) // the component is not ready yet
    }
  }
}
