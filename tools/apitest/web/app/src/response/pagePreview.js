import { newEntryId } from '@larkspur/entry-ids'
import { escapeAttribute } from '../htmlText.js'
import { isHttpUrl } from './textTests.js'

/** The type of a document made from a response for the 页面 tab. */
export const PREVIEW_DOCUMENT_TYPE = 'text/html;charset=utf-8'

/**
 * The sandbox of the preview frame. Scripts, forms, modal dialogs and pop-ups run; the frame never navigates the
 * page that holds it. Only a remote address keeps its own origin: a document made from the response runs in an
 * opaque origin, never in the page's.
 */
export function previewSandbox(previewUrl) {
  const base = 'allow-scripts allow-forms allow-modals allow-popups'
  return isHttpUrl(previewUrl) ? `${base} allow-same-origin` : base
}

/**
 * Makes relative addresses of a response document load against the response's address: a base element right
 * after the first head tag (or in front of the text). Unchanged without an address or with a base element.
 * @param {string} html
 * @param {string} finalUrl
 */
export function injectBaseHref(html, finalUrl) {
  if (!finalUrl || html.includes('<base ')) return html
  const base = `<base href="${escapeAttribute(finalUrl)}">`
  const head = /<head[^>]*>/i.exec(html)
  if (!head) return base + html
  const tag = '<head' + head[0].slice(5)
  return html.slice(0, head.index) + tag + base + html.slice(head.index + head[0].length)
}

/** The options of a page-preview window: each click opens a further window under a new label. */
export function pagePreviewWindowOptions(url, makeId = newEntryId) {
  return {
    label: `pagepreview_apitest_${makeId()}`,
    title: '页面预览',
    url,
    width: 1000,
    height: 700,
    minWidth: 600,
    minHeight: 400,
    center: true,
    decorations: true,
    shadow: false,
    transparent: false,
    dragDropEnabled: true,
    visible: true,
    maximizable: true,
    resizable: true,
  }
}
