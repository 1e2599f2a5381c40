import { nextTick, ref, shallowRef, triggerRef } from 'vue'
import { formatSocketData, normalizeSocketUrl } from './socketFormat.js'

const OPEN = 1
const CONNECTING = 0
/** Received messages are added to the log together, at most this often (milliseconds): about once a frame. */
const RECEIVED_BATCH_MS = 16

/**
 * The local time of day as the webview writes it (toLocaleTimeString), from one formatter, and written once a
 * second: making the text afresh for each of thousands of messages a second would cost more than the rest of
 * their handling.
 */
export function clockText() {
  const format = new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: 'numeric', second: 'numeric' })
  let second = -1
  let text = ''
  return () => {
    const now = Date.now()
    const current = Math.floor(now / 1000)
    if (current !== second) {
      second = current
      text = format.format(now)
    }
    return text
  }
}

/**
 * The WebSocket panel: one connection at a time through the webview's own WebSocket client, and its log.
 * @param {object} context
 * @param {{ value: string }} context.urlText the URL box
 * @param {{ value: object | null }} context.currentEntry
 * @param {{ value: boolean }} context.busy
 * @param {object} context.response the response state (`responseShown`, `responseBody`, `responseHeaders`, `currentStatus`)
 * @param {object} context.notify the page's notices
 * @param {typeof WebSocket} [context.SocketClass]
 * @param {() => string} [context.timeOfDay] the local time of day in the webview's format
 * @param {() => void} [context.scrollLogToEnd] runs after the log has been rendered
 * @param {(run: () => void, ms: number) => unknown} [context.later] a timer
 */
export function useSocketPanel({
  urlText,
  currentEntry,
  busy,
  response,
  notify,
  SocketClass = globalThis.WebSocket,
  timeOfDay = clockText(),
  scrollLogToEnd = () => {},
  later = (run, ms) => setTimeout(run, ms),
}) {
  const socket = shallowRef(null)
  const socketConnected = ref(false)
  /** A connection attempt runs: the socket is made and has neither opened nor failed. */
  const socketConnecting = ref(false)
  const socketMessage = ref('')
  // A long log is one list that grows: its entries are not made reactive one by one, and a change of the list is
  // announced once per batch.
  const socketLog = shallowRef([])
  // Received messages not yet in the log; they are added together, so that thousands of messages a second cost
  // one update of the page per frame instead of one each.
  let received = []
  let batchTimer = null

  const entry = (type, message) => Object.freeze({ type, message, time: timeOfDay() })

  function addReceived() {
    batchTimer = null
    if (received.length === 0) return
    const log = socketLog.value
    for (const one of received) log.push(one)
    received = []
    triggerRef(socketLog)
    nextTick(scrollLogToEnd)
  }

  function appendSocketLog(type, message) {
    if (type === 'receive') {
      received.push(entry(type, message))
      batchTimer ??= later(addReceived, RECEIVED_BATCH_MS)
      return
    }
    addReceived() // what came before this entry goes first
    socketLog.value.push(entry(type, message))
    triggerRef(socketLog)
    nextTick(scrollLogToEnd)
  }

  function clearSocketLog() {
    received = []
    socketLog.value = []
  }

  const setStatus = (statusText) => (response.currentStatus.value = { status: 'WS', statusText })

  /** Closes the current connection; the manual form ("断开") says so in the log, the quiet form says nothing. */
  function closeSocket(manual = true) {
    const current = socket.value
    if (current) {
      socket.value = null
      current.onopen = current.onmessage = current.onerror = current.onclose = null
      if (current.readyState === OPEN || current.readyState === CONNECTING) current.close()
    }
    if (manual) {
      appendSocketLog('close', '已手动断开连接')
      setStatus('已断开')
      response.responseShown.value = true
    }
    socketConnected.value = false
    socketConnecting.value = false
    busy.value = false
  }

  function connectSocket() {
    const address = normalizeSocketUrl(urlText.value)
    if (address === '') {
      notify.noSocketAddress()
      return
    }
    closeSocket(false)
    urlText.value = address
    if (currentEntry.value) currentEntry.value.apiUrl = address
    busy.value = true
    response.responseShown.value = true
    response.responseBody.value = null
    response.responseHeaders.value = []
    setStatus('连接中')
    clearSocketLog()
    appendSocketLog('system', '正在连接 ' + address)

    let created
    try {
      created = new SocketClass(address)
    } catch (failure) {
      busy.value = false
      setStatus('连接失败')
      appendSocketLog('error', `无法建立连接（${failure?.message ?? String(failure)}）`)
      return
    }
    socket.value = created
    socketConnecting.value = true
    created.onopen = () => {
      socketConnecting.value = false
      socketConnected.value = true
      busy.value = false
      setStatus('已连接')
      appendSocketLog('open', '连接成功')
    }
    created.onmessage = (event) => appendSocketLog('receive', formatSocketData(event.data))
    created.onerror = () => {
      socketConnecting.value = false
      busy.value = false
      setStatus('连接错误')
      appendSocketLog('error', '连接发生错误')
    }
    created.onclose = (event) => {
      socketConnecting.value = false
      socketConnected.value = false
      busy.value = false
      setStatus('已断开')
      const reason = event.reason ? ` reason=${event.reason}` : ''
      appendSocketLog('close', `连接关闭 code=${event.code}${reason}`)
      if (socket.value === created) socket.value = null
    }
  }

  function sendSocketMessage() {
    const current = socket.value
    if (!current || current.readyState !== OPEN) {
      notify.socketNotConnected()
      return
    }
    const text = socketMessage.value
    current.send(text)
    appendSocketLog('send', text)
    socketMessage.value = ''
  }

  /** Enter sends (when connected and the box is not empty); Shift+Enter makes a line break; an Enter that ends an
   * input-method composition only ends it. */
  function onSocketInputKeydown(event) {
    if (event.key !== 'Enter' || event.shiftKey || event.isComposing) return
    event.preventDefault()
    if (socketConnected.value && socketMessage.value !== '') sendSocketMessage()
  }

  return {
    socket,
    socketConnected,
    socketConnecting,
    socketMessage,
    socketLog,
    connectSocket,
    closeSocket,
    sendSocketMessage,
    onSocketInputKeydown,
    clearSocketLog,
    appendSocketLog,
  }
}
