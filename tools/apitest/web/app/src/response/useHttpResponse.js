import { markRaw, ref, shallowRef } from 'vue'
import { openWindowHandle } from '@larkspur/chrome'
import { collectHtmlImages, collectJsonImagesInSlices } from '../images/imageDiscovery.js'
import { beautifyHtml } from './codeFormat.js'
import { dataUrlOf, readBodyText, sendThroughFacility, textEncodingOf } from './httpClient.js'
import { buildHeaderList, buildJsonBody, hasContentType } from './jsonBody.js'
import { LARGE_BODY_BYTES } from './largeBody.js'
import { prepareInWorker } from './largeBodyRunner.js'
import { failureTexts, headerProblem, RequestRefused } from './failureText.js'
import { readJsonLenient } from './lenientJson.js'
import { indentJsonExact, JsonText } from './exactJson.js'
import { injectBaseHref, pagePreviewWindowOptions, PREVIEW_DOCUMENT_TYPE } from './pagePreview.js'
import { htmlShape } from './htmlShape.js'
import {
  BEAUTIFY_LIMIT,
  bodyViewKind,
  INDENT_DEPTH_LIMIT,
  INDENTED_HTML_LIMIT,
  INDENTED_TEXT_LIMIT,
  JSON_EDITOR_LIMIT,
  sizeInKB,
} from './responseView.js'
import { textRows } from './textRows.js'
import { isHttpUrl, looksLikeHtml, looksLikeJson } from './textTests.js'

const UNKNOWN_FORMAT = Object.freeze({ error: '未知格式' })
export const REQUEST_CANCELLED = '请求已取消'

/** A response whose body was read once, so that timing covers the whole body and it can be read again. */
function bufferedResponse(response, buffer) {
  return {
    status: response.status,
    statusText: response.statusText,
    url: response.url,
    headers: response.headers,
    arrayBuffer: async () => buffer,
    text: async () => new TextDecoder().decode(buffer),
  }
}

/**
 * Sending a request of the current entry and showing its response.
 * @param {object} context
 * @param {{ value: object | null }} context.currentEntry
 * @param {{ value: string }} context.urlText the URL box
 * @param {{ value: boolean }} context.busy
 * @param {object} context.notify the page's notices
 * @param {Function} [context.send] the HTTP facility (url, options) => response
 * @param {Function} [context.openWindow]
 * @param {() => number} [context.now] a monotonic millisecond clock
 * @param {{ createObjectURL: Function, revokeObjectURL: Function }} [context.urls]
 * @param {typeof DOMParser} [context.Parser] the inert HTML parser
 * @param {Function} [context.prepareLarge] makes a large body ready away from the page (bytes, { encoding, json })
 *   => prepared body, or null where it cannot
 */
export function useHttpResponse({
  currentEntry,
  urlText,
  busy,
  notify,
  send = sendThroughFacility,
  openWindow = openWindowHandle,
  now = () => performance.now(),
  urls = URL,
  Parser = globalThis.DOMParser,
  prepareLarge = prepareInWorker,
}) {
  const responseBody = shallowRef(null)
  const responseShown = ref(false)
  const responseHeaders = ref([])
  const contentType = ref(null)
  const elapsedMs = ref(null)
  const sizeKB = ref(null)
  const imageDataUrl = ref(null)
  const currentStatus = ref(null)
  const previewUrl = ref(null)
  // a response can hold many thousands of pictures: the list itself is not made deeply reactive
  const imageList = shallowRef([])
  /** The length of the shown body text, for choosing a view that stays responsive. */
  const bodyLength = ref(0)
  /** The body is shown read-only whatever its length: it was made ready elsewhere as a large body. */
  const lightBody = ref(false)
  const setBodyLength = (length, light = false) => {
    bodyLength.value = length
    lightBody.value = light
  }
  /**
   * A large body made ready elsewhere: its shown text (the same text as `responseBody`) with its rows, whether it
   * is the text as received (`raw`), and its `format`, "JSON" or "HTML".
   */
  const preparedBody = shallowRef(null)
  // A send takes a new request ticket; a send or a selection takes a new view ticket. An answer shows only while
  // its view ticket is current, and only the latest request ends the busy state.
  let requestTicket = 0
  let viewTicket = 0
  /** The request waiting for its answer, ended by cancelRequest. */
  let waiting = null

  function clearPreview() {
    if (previewUrl.value?.startsWith('blob:')) urls.revokeObjectURL(previewUrl.value)
    previewUrl.value = null
  }

  function setPreview(html, finalUrl) {
    clearPreview()
    if (currentEntry.value?.selectValue === 'GET' && isHttpUrl(finalUrl)) {
      previewUrl.value = finalUrl
      return
    }
    const document = new Blob([injectBaseHref(html, finalUrl)], { type: PREVIEW_DOCUMENT_TYPE })
    previewUrl.value = urls.createObjectURL(document)
  }

  /** "新窗口打开": only a remote page is opened in a window; a document made from a response never is. */
  function openPagePreviewWindow() {
    if (isHttpUrl(previewUrl.value)) openWindow(pagePreviewWindowOptions(previewUrl.value))
  }

  /** What selecting an entry clears; the body and headers stay until the next send. */
  function clearResponseView() {
    viewTicket++
    currentStatus.value = null
    elapsedMs.value = null
    sizeKB.value = null
    responseShown.value = false
    imageList.value = []
    clearPreview()
  }

  function readHead(response) {
    currentStatus.value = { status: response.status, statusText: response.statusText, url: response.url }
    contentType.value = null
    sizeKB.value = null
    const rows = []
    for (const [key, value] of response.headers) {
      rows.push({ key, value })
      if (key === 'content-type') contentType.value = value
      if (key === 'content-length') sizeKB.value = sizeInKB(value)
    }
    responseHeaders.value = rows
    responseShown.value = true
  }

  /**
   * Shows a JSON text indented with its tokens as received; busy ends once it is read, and the pictures follow
   * without blocking the page. A value whose indented text is too long for the editors (a deeply nested one above
   * all) is made ready away from the page, as a large body is.
   */
  async function showJson(text, { warn, ticket }) {
    setBodyLength(text.length)
    let read
    try {
      read = readJsonLenient(text)
    } catch (failure) {
      responseBody.value = text === '' ? failure : text
      imageList.value = []
      if (warn) notify.jsonParseFailed()
      return
    }
    const indented = indentJsonExact(read.source, { maxDepth: INDENT_DEPTH_LIMIT, maxLength: JSON_EDITOR_LIMIT })
    if (indented === null) return showPrepared(await prepareShown(read), { warn, ticket })
    setBodyLength(indented.length)
    responseBody.value = markRaw(new JsonText(indented))
    busy.value = false
    const pictures = await collectJsonImagesInSlices(read.value, { stillWanted: () => ticket === viewTicket })
    if (pictures && ticket === viewTicket) imageList.value = pictures
  }

  /**
   * The body as text (`kind` "text"), or, for a large body that should be JSON, the body made ready away from the
   * page (see largeBody.js). json: true when the content type says JSON, false for a text that is JSON only when
   * it looks like JSON, null for a text that is never read as JSON.
   */
  async function readText(response, type, json) {
    const bytes = await response.arrayBuffer()
    if (bytes.byteLength > LARGE_BODY_BYTES) {
      const prepared = await prepareLarge(bytes, { encoding: textEncodingOf(type), json })
      if (prepared?.kind === 'error') throw new Error(prepared.message)
      if (prepared) return prepared
    }
    return { kind: 'text', text: await readBodyText(response, type) }
  }

  /**
   * JSON too large to show in the editors ({ source, value } as read), made ready as a large body in a worker, or
   * here where no worker runs: indented when that stays within bounds, else as received.
   */
  async function prepareShown({ source, value }) {
    const prepared = await prepareLarge(new TextEncoder().encode(source).buffer, {
      encoding: 'utf-8',
      json: true,
      minLength: 0,
    })
    if (prepared?.kind === 'error') throw new Error(prepared.message)
    if (prepared) return prepared
    const images = collectJsonImagesInSlices(value)
    const indented = indentJsonExact(source, { maxDepth: INDENT_DEPTH_LIMIT, maxLength: INDENTED_TEXT_LIMIT })
    const text = indented ?? source
    return { kind: 'json', length: source.length, text, rows: textRows(text), raw: indented === null, images }
  }

  /** Shows a large body made ready elsewhere: JSON as its indented text, or the text that did not parse. */
  async function showPrepared(prepared, { warn, ticket }) {
    setBodyLength(prepared.length, true)
    preparedBody.value = markRaw({ body: prepared.text, rows: prepared.rows, raw: prepared.raw === true, format: 'JSON' })
    responseBody.value = prepared.text
    if (prepared.kind === 'unparsed') {
      imageList.value = []
      if (warn) notify.jsonParseFailed()
      return
    }
    busy.value = false
    const pictures = await prepared.images
    if (ticket === viewTicket) imageList.value = pictures ?? []
  }

  /**
   * Shows an HTML text indented, unless indenting it would make the page unresponsive: a long text as received,
   * and one nested too deeply or whose indented text would be too long read-only as received, with its rows.
   */
  function showHtml(text) {
    if (text.length > BEAUTIFY_LIMIT) {
      setBodyLength(text.length)
      responseBody.value = text
      return
    }
    if (!htmlShape(text, { maxDepth: INDENT_DEPTH_LIMIT, maxLength: INDENTED_HTML_LIMIT }).fits) {
      setBodyLength(text.length, true)
      preparedBody.value = markRaw({ body: text, rows: textRows(text), raw: true, format: 'HTML' })
      responseBody.value = text
      return
    }
    const indented = beautifyHtml(text)
    setBodyLength(indented.length)
    responseBody.value = indented
  }

  async function showBody(response, type, finalUrl, ticket) {
    const empty = (await response.arrayBuffer()).byteLength === 0
    if (response.status === 204 || response.status === 304 || (empty && !type)) {
      // an answer without content: an empty body (an empty JSON view, not the text ""), not an unknown format
      setBodyLength(0)
      responseBody.value = bodyViewKind(type) === 'json' ? markRaw(new JsonText('')) : ''
      imageList.value = []
      return
    }
    if (type.startsWith('image/')) {
      const bytes = new Uint8Array(await response.arrayBuffer())
      responseBody.value = new Blob([bytes], { type })
      setBodyLength(0)
      busy.value = false
      await new Promise((resolve) => setTimeout(resolve, 0)) // the page is drawn before the picture is encoded
      if (ticket !== viewTicket) return
      const address = dataUrlOf(bytes, type)
      imageDataUrl.value = address
      imageList.value = [{ path: 'Body', url: address, type, fitMode: 'cover', loadError: false }]
      return
    }
    if (type.includes('application/json') || type.includes('text/json')) {
      const read = await readText(response, type, true)
      if (read.kind !== 'text') return showPrepared(read, { warn: true, ticket })
      await showJson(read.text, { warn: true, ticket })
      return
    }
    if (type.startsWith('text/html') || type.includes('application/xhtml+xml')) {
      const { text } = await readText(response, type, null)
      setPreview(text, finalUrl)
      showHtml(text)
      imageList.value = collectHtmlImages(text, finalUrl, Parser)
      return
    }
    if (type.startsWith('text/')) {
      const read = await readText(response, type, false)
      if (read.kind !== 'text') return showPrepared(read, { warn: false, ticket })
      const text = read.text
      if (looksLikeJson(text)) {
        await showJson(text, { warn: false, ticket })
      } else if (looksLikeHtml(text)) {
        setBodyLength(text.length)
        responseBody.value = text
        setPreview(text, finalUrl)
        imageList.value = collectHtmlImages(text, finalUrl, Parser)
      } else {
        setBodyLength(text.length)
        responseBody.value = text
        imageList.value = []
      }
      return
    }
    setBodyLength(0)
    responseBody.value = UNKNOWN_FORMAT
    imageList.value = []
  }

  /** Shows a response: the status line, the header list, the size, then the body by its content type. */
  async function handleResponse(response) {
    const ticket = viewTicket
    const request = requestTicket
    readHead(response)
    try {
      await showBody(response, contentType.value ?? '', response.url, ticket)
    } catch (failure) {
      // an analysis that fails unexpectedly (a value too deep to show, a decoder missing) shows why
      responseBody.value = failure?.message ?? String(failure)
      setBodyLength(0)
    } finally {
      // the pictures of a large body can still be coming in when the next request has started
      if (request === requestTicket) busy.value = false
    }
  }

  function showFailure(failure) {
    const texts = failureTexts(failure)
    currentStatus.value = { status: 'ERR', statusText: texts.status }
    responseBody.value = texts.body
    setBodyLength(0)
    contentType.value = null
    sizeKB.value = null
    responseShown.value = true
    responseHeaders.value = []
    busy.value = false
  }

  /**
   * 取消 on the busy cover: the request waiting for its answer ends at once and shows that it was cancelled; its
   * answer, should it still come, is not shown. An answer already being analysed is left to finish.
   */
  function cancelRequest() {
    if (!waiting) {
      busy.value = false
      return
    }
    const { controller, started } = waiting
    waiting = null
    requestTicket++
    controller.abort()
    elapsedMs.value = Math.round(now() - started)
    showFailure(new RequestRefused(REQUEST_CANCELLED))
    currentStatus.value = { status: 'ERR', statusText: '已取消' }
  }

  /** Builds, sends and times one request of the entry, then shows the answer. */
  async function sendHttpRequest(entry) {
    const ticket = ++requestTicket
    const view = ++viewTicket
    const headers = buildHeaderList(entry.HeaderTableArr)
    const problem = headerProblem(headers)
    if (problem) {
      elapsedMs.value = null
      showFailure(new RequestRefused(problem))
      return
    }
    const controller = new AbortController()
    const options = { method: entry.selectValue, headers, signal: controller.signal }
    const started = now()
    waiting = { controller, started }
    // The request goes out before the page is redrawn for the wait, so that the two overlap.
    const answering = (async () => {
      if (entry.selectValue === 'POST') {
        const body = buildJsonBody(entry.BodyTableArr)
        if (body !== undefined) {
          options.body = body
          if (!hasContentType(headers)) headers.push(['Content-Type', 'application/json'])
        }
      }
      const answer = await send(urlText.value, options)
      return bufferedResponse(answer, await answer.arrayBuffer())
    })()
    busy.value = true
    responseHeaders.value = []
    responseBody.value = null
    currentStatus.value = null
    imageDataUrl.value = null
    imageList.value = []
    clearPreview()

    let response
    try {
      response = await answering
    } catch (failure) {
      if (waiting?.controller === controller) waiting = null
      if (ticket !== requestTicket) return
      if (view !== viewTicket) return void (busy.value = false)
      elapsedMs.value = Math.round(now() - started)
      showFailure(failure)
      return
    }
    if (waiting?.controller === controller) waiting = null
    if (ticket !== requestTicket) return
    if (view !== viewTicket) return void (busy.value = false)
    elapsedMs.value = Math.round(now() - started)
    await handleResponse(response)
  }

  return {
    responseBody,
    responseShown,
    responseHeaders,
    contentType,
    elapsedMs,
    sizeKB,
    imageDataUrl,
    currentStatus,
    previewUrl,
    imageList,
    bodyLength,
    lightBody,
    preparedBody,
    sendHttpRequest,
    cancelRequest,
    handleResponse,
    setPreview,
    clearPreview,
    clearResponseView,
    openPagePreviewWindow,
  }
}
