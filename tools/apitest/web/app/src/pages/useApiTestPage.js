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
    if (entry.selectValue === WEBSOCKET) socketPanel.connectSocket()
    else response.sendHttpRequest(entry)
  }

  /** What the page releases when it is taken down. */
  function leavePage() {
    socketPanel.closeSocket(false)
    response.clearPreview()
  }

  return { ...entries, ...editor, ...response, ...socketPanel, sendOrConnect, leavePage }
}
