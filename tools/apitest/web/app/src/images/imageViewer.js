import { escapeAttribute } from '../htmlText.js'
import { isHttpUrl } from '../response/textTests.js'

// The image viewer: one window, "previewimg_apitest", that shows a picture. A picture, by address or as data, is
// only ever shown as an image inside a small document of our own, never as a document itself: markup or script
// inside a picture (an SVG with a script) never runs, and an address that answers with a web page shows nothing
// rather than that page.

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/

export const VIEWER_DOCUMENT_TYPE = 'text/html;charset=utf-8'

export function imageViewerWindowOptions(url) {
  return {
    label: 'previewimg_apitest',
    title: '图片查看器',
    url,
    width: 800,
    height: 650,
    minWidth: 250,
    minHeight: 150,
    center: true,
    decorations: true,
    shadow: false,
    transparent: true,
    dragDropEnabled: true,
    visible: true,
    maximizable: true,
    resizable: true,
  }
}

/**
 * The viewer's document: one image element, nothing else. It allows no script, no request beyond the picture
 * and no style sheet besides its own.
 * @param {string} imageSource
 */
export function viewerDocument(imageSource) {
  return (
    '<!doctype html><html><head><meta charset="utf-8">' +
    `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src blob: data: http: https:; style-src 'unsafe-inline'">` +
    '<style>html,body{margin:0;height:100%;background:#0b1530}' +
    'body{display:flex;align-items:center;justify-content:center}' +
    'img{max-width:100%;max-height:100%;object-fit:contain}</style>' +
    `</head><body><img src="${escapeAttribute(imageSource)}" alt=""></body></html>`
  )
}

/** The bytes of a base64 text, or null when it is not base64. */
export function decodeBase64(text, atobFn = globalThis.atob) {
  try {
    const binary = atobFn(text)
    const bytes = new Uint8Array(binary.length)
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
    return bytes
  } catch {
    return null
  }
}

/** The media type of picture data: "image/" and what follows "data:image/" up to the first ";", else image/png. */
export function pictureMediaType(address) {
  if (!address.startsWith('data:image/')) return 'image/png'
  const semicolon = address.indexOf(';')
  return 'image/' + address.slice('data:image/'.length, semicolon >= 0 ? semicolon : undefined)
}

/** The base64 payload: the text after the last ";base64,", or the whole address. */
export function picturePayload(address) {
  const marker = ';base64,'
  const at = address.lastIndexOf(marker)
  return at >= 0 ? address.slice(at + marker.length) : address
}

/**
 * What the viewer window opens for an address.
 * @param {string | undefined} picture the picture's address
 * @param {string | undefined} responseUrl the final address of the current response, shown without a picture's
 * @param {(blob: Blob) => string} makeBlobUrl
 * @returns {string} the window's address
 */
export function viewerAddress(picture, responseUrl, makeBlobUrl) {
  const address = picture || responseUrl
  if (!address) return ''
  const documentFor = (source) => makeBlobUrl(new Blob([viewerDocument(source)], { type: VIEWER_DOCUMENT_TYPE }))
  if (isHttpUrl(address)) return documentFor(address)
  const bytes = decodeBase64(picturePayload(address))
  if (bytes) return documentFor(makeBlobUrl(new Blob([bytes], { type: pictureMediaType(address) })))
  // Not base64: a data address is still shown as an image; a relative address names a file of our own front
  // end. Any other scheme (javascript:, file:, ...) is shown as an image source too, never opened as a page.
  if (address.startsWith('data:') || SCHEME.test(address)) return documentFor(address)
  return address
}
