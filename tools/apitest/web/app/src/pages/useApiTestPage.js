import { computed } from 'vue'
import { useEntryList } from '../entries/useEntryList.js'
import { useRequestEditor, WEBSOCKET } from '../request/useRequestEditor.js'
import { useHttpResponse } from '../response/useHttpResponse.js'
import { useSocketPanel } from '../socket/useSocketPanel.js'

/**
 * The API tester page's state and operations: the entry list, the request editor, the HTTP response and the
 * WebSocket panel, wired together.
 * @param {object} context
 * @param {object} context.notify the page's notices
 * @param {Storage} context.storage
 * @param {string} context.demoUrl
 * @param {object} [context.http] overrides for the response part (send, openWindow, now, urls, Parser)
 * @param {object} [context.sockets] overrides for the socket part (SocketClass, timeOfDay, scrollLogToEnd)
 */
export function useApiTestPage({ notify, storage, demoUrl, http = {}, sockets = {} }) {
  let editor
  let response
  let socketPanel

  const entries = useEntryList({
    storage,
    notify,
    demoUrl,
    leaveEntry: () => {
      socketPanel.closeSocket(false)
      response.clearResponseView()
    },
    showEntry: (entry) => editor.showEntry(entry),
  })
  editor = useRequestEditor(entries.currentEntry)
  const context = { currentEntry: entries.currentEntry, urlText: editor.urlText, busy: editor.busy, notify }
  response = useHttpResponse({ ...context, ...http })
  socketPanel = useSocketPanel({ ...context, response, ...sockets })

  /** The Send button ("连接" for WebSocket entries). */
  function sendOrConnect() {
    if (!editor.urlText.value) {
      notify.emptyAddress()
      return
    }
    const entry = entries.currentEntry.value
    if (entry.selectValue === WEBSOCKET) return socketPanel.connectSocket()
    // an address without a scheme would be read against the page's own address
    if (!/^\s*[a-z][a-z0-9+.-]*:/i.test(editor.urlText.value)) return notify.addressWithoutScheme()
    response.sendHttpRequest(entry)
  }

  // A connection attempt can last as long as the server keeps the connection without answering: it covers nothing
  // and spins nothing (an animated spinner over the blurred page keeps the web process redrawing), and "断开"
  // leaves it. The inputs it must not change are locked all the same.
  const busyShown = computed(() => editor.busyShown.value && !socketPanel.socketConnecting.value)
  const inputsLocked = computed(() => editor.busyShown.value || socketPanel.socketConnecting.value)

  /** What the page releases when it is taken down. */
  function leavePage() {
    socketPanel.closeSocket(false)
    response.clearPreview()
  }

  return { ...entries, ...editor, ...response, ...socketPanel, busyShown, inputsLocked, sendOrConnect, leavePage }
}
