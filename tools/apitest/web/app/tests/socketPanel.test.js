// @vitest-environment jsdom
// The panel talks to a real WebSocket server on loopback through jsdom's WebSocket client.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import net from 'node:net'
import { ref as vueRef, watch } from 'vue'
import { WebSocketServer } from 'ws'
import { useSocketPanel } from '../src/socket/useSocketPanel.js'
import { BUSY_LOOK_DELAY_MS } from '../src/request/useRequestEditor.js'
import { formatSocketData, normalizeSocketUrl, SOCKET_SHOWN_CHARS } from '../src/socket/socketFormat.js'
import { makePage } from './pageHarness.js'

describe('socket address and received data', () => {
  it.each([
    ['  ws://h/s  ', 'ws://h/s'],
    ['WSS://h/s', 'WSS://h/s'],
    ['https://h/s?a=1', 'wss://h/s?a=1'],
    ['HTTP://h/s', 'ws://h/s'],
    ['ftp://h', ''],
    ['h/s', ''],
    [undefined, ''],
  ])('%j connects to %j', (text, address) => {
    expect(normalizeSocketUrl(text)).toBe(address)
  })

  it.each([
    ['a JSON object, indented', '{"a":[1]}', '{\n  "a": [\n    1\n  ]\n}'],
    ['an object inside words, as received', 'got {"a":1} ok', 'got {"a":1} ok'],
    ['a plain word', 'hello', 'hello'],
    ['a number', '123', '123'],
    ['an empty text', '', ''],
    ['binary data', new Blob([new Uint8Array(5)]), '[Blob 5 bytes]'],
    ['anything else', 7, '7'],
    ['JSON nested too deep to indent, as received', '['.repeat(300) + ']'.repeat(300), '['.repeat(300) + ']'.repeat(300)],
  ])('%s', (_, data, text) => {
    expect(formatSocketData(data)).toBe(text)
  })

  it.each([
    ['a long text', 'x'.repeat(150_000) + '{"a":1}', 'x'.repeat(SOCKET_SHOWN_CHARS), '150,007'],
    ['a large JSON message, unformatted', JSON.stringify(Array(50_000).fill(1)), JSON.stringify(Array(50_000).fill(1)).slice(0, SOCKET_SHOWN_CHARS), '100,001'],
    ['an indented JSON message', JSON.stringify(Array(5_000).fill(1)), JSON.stringify(Array(5_000).fill(1), null, 2).slice(0, SOCKET_SHOWN_CHARS), '10,001'],
  ])('cuts %s to what the log can draw and names its full size', (_, data, head, size) => {
    const logged = formatSocketData(data)
    expect(logged.startsWith(head + '\n…')).toBe(true)
    expect(logged.slice(head.length)).toBe(`\n…（消息共 ${size} 个字符，此处只显示前 20,000 个）`)
  })
})

let server
let port
const until = async (check) => {
  for (let i = 0; i < 500 && !check(); i++) await new Promise((resolve) => setTimeout(resolve, 10))
  expect(check()).toBe(true)
}

beforeAll(async () => {
  server = new WebSocketServer({ host: '127.0.0.1', port: 0 })
  server.on('connection', (peer) => {
    peer.on('message', (data, binary) => {
      const text = data.toString()
      if (text === 'close please') peer.close(4001, 'asked')
      else if (text === 'binary please') peer.send(Buffer.alloc(5))
      else if (text === 'silent close') peer.close(4002)
      else peer.send(binary ? data : `echo ${text}`)
    })
  })
  await new Promise((resolve) => server.on('listening', resolve))
  port = server.address().port
})
afterAll(() => server.close())
beforeEach(() => localStorage.clear())

function socketPage() {
  const made = makePage({ SocketClass: globalThis.WebSocket })
  made.page.reloadEntries()
  made.page.currentEntry.value.selectValue = 'WEBSOCKET'
  return made
}
const log = (page) => page.socketLog.value.map(({ type, message }) => [type, message])

describe('WebSocket panel', () => {
  it('connects, sends, receives and logs a server close with its code and reason', async () => {
    const { page } = socketPage()
    page.urlText.value = ` http://127.0.0.1:${port}/s `
    page.sendOrConnect()
    const address = `ws://127.0.0.1:${port}/s`
    expect([page.urlText.value, page.currentEntry.value.apiUrl, page.busy.value]).toEqual([address, address, true])
    expect(page.currentStatus.value).toEqual({ status: 'WS', statusText: '连接中' })
    await until(() => page.socketConnected.value)
    expect([page.busy.value, page.currentStatus.value.statusText]).toEqual([false, '已连接'])

    page.socketMessage.value = 'line one\n{"a":1}'
    page.onSocketInputKeydown({ key: 'Enter', shiftKey: false, preventDefault() {} })
    expect(page.socketMessage.value).toBe('')
    await until(() => page.socketLog.value.length === 4)
    page.socketMessage.value = 'binary please'
    page.sendSocketMessage()
    await until(() => page.socketLog.value.length === 6)
    page.socketMessage.value = 'close please'
    page.sendSocketMessage()
    await until(() => !page.socketConnected.value)
    expect(log(page)).toEqual([
      ['system', `正在连接 ${address}`],
      ['open', '连接成功'],
      ['send', 'line one\n{"a":1}'],
      ['receive', 'echo line one\n{"a":1}'],
      ['send', 'binary please'],
      ['receive', '[Blob 5 bytes]'],
      ['send', 'close please'],
      ['close', '连接关闭 code=4001 reason=asked'],
    ])
    expect([page.socket.value, page.currentStatus.value.statusText]).toEqual([null, '已断开'])
    expect(page.socketLog.value[0].time).toBe('12:00:00')
  })

  it('logs only "已手动断开连接" for 断开, and nothing when another entry is selected', async () => {
    const { page } = socketPage()
    page.urlText.value = `ws://127.0.0.1:${port}`
    page.sendOrConnect()
    await until(() => page.socketConnected.value)
    page.closeSocket()
    await new Promise((resolve) => setTimeout(resolve, 50))
    expect(log(page).slice(2)).toEqual([['close', '已手动断开连接']])
    expect(page.currentStatus.value).toEqual({ status: 'WS', statusText: '已断开' })

    page.sendOrConnect()
    await until(() => page.socketConnected.value)
    page.addEntry()
    await new Promise((resolve) => setTimeout(resolve, 50))
    expect(log(page).map(([type]) => type)).toEqual(['system', 'open'])
    expect([page.socketConnected.value, page.socket.value, page.busy.value]).toEqual([false, null, false])
  })

  it('leaves a connection the server never answers by 断开, without covering the page', async () => {
    const peers = []
    let ended = 0
    const silent = net.createServer((peer) => {
      peers.push(peer)
      peer.on('close', () => ended++).resume()
    })
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve))
    try {
      const { page } = socketPage()
      page.urlText.value = `ws://127.0.0.1:${silent.address().port}/`
      page.sendOrConnect()
      await until(() => peers.length === 1)
      await new Promise((resolve) => setTimeout(resolve, BUSY_LOOK_DELAY_MS + 50))
      expect([page.socketConnecting.value, page.busy.value, page.busyShown.value, page.inputsLocked.value]).toEqual([true, true, false, true])
      page.closeSocket()
      expect(log(page).map(([type, message]) => [type, message.split(' ')[0]])).toEqual([['system', '正在连接'], ['close', '已手动断开连接']])
      expect([page.socketConnecting.value, page.busy.value, page.socket.value]).toEqual([false, false, null])
      expect(page.currentStatus.value).toEqual({ status: 'WS', statusText: '已断开' })
      await until(() => ended === 1)
    } finally {
      for (const peer of peers) peer.destroy()
      silent.close()
    }
  })

  it('keeps a typed line on Shift+Enter, sends nothing for an empty box, and warns when not connected', () => {
    const { page, shown } = socketPage()
    let prevented = 0
    const key = (shiftKey) => ({ key: 'Enter', shiftKey, preventDefault: () => prevented++ })
    page.onSocketInputKeydown(key(true))
    page.onSocketInputKeydown(key(false))
    expect([prevented, page.socketLog.value]).toEqual([1, []])
    page.socketMessage.value = 'x'
    page.sendSocketMessage()
    expect([shown, page.socketMessage.value]).toEqual([[['warning', 'WebSocket 未连接', 2000]], 'x'])
  })

  it('refuses an address without a usable scheme, and reports a refused connection', async () => {
    const { page, shown } = socketPage()
    page.urlText.value = 'ftp://127.0.0.1'
    page.sendOrConnect()
    expect([shown, page.socketLog.value]).toEqual([[['warning', '请输入 ws:// 或 wss:// 地址', 2500]], []])

    const closed = new WebSocketServer({ host: '127.0.0.1', port: 0 })
    await new Promise((resolve) => closed.on('listening', resolve))
    const deadPort = closed.address().port
    await new Promise((resolve) => closed.close(resolve))
    page.urlText.value = `ws://127.0.0.1:${deadPort}`
    page.sendOrConnect()
    await until(() => log(page).some(([type]) => type === 'close'))
    expect(log(page).map(([type]) => type)).toEqual(['system', 'error', 'close'])
    expect([page.busy.value, page.currentStatus.value.statusText]).toEqual([false, '已断开'])
  })
})

describe('an address the webview refuses', () => {
  it('says so in Chinese with the webview\'s text after it', () => {
    const { page } = makePage({ SocketClass: class { constructor() { throw new SyntaxError('The URL\'s port is invalid') } } })
    page.reloadEntries()
    page.currentEntry.value.selectValue = 'WEBSOCKET'
    page.urlText.value = 'ws://h:99999/'
    page.sendOrConnect()
    expect([page.currentStatus.value.statusText, page.socketLog.value.at(-1).message]).toEqual(['连接失败', "无法建立连接（The URL's port is invalid）"])
  })
})

describe('a fast stream of messages', () => {
  it('is added to the log in batches, in order, before the entry that follows it, with one update per batch', () => {
    const timers = []
    let made
    class FakeSocket {
      constructor() {
        made = this
        this.readyState = 1
      }
      close() {}
    }
    const response = { currentStatus: vueRef(null), responseShown: vueRef(false), responseBody: vueRef(null), responseHeaders: vueRef([]) }
    const panel = useSocketPanel({
      urlText: vueRef('ws://h/s'),
      currentEntry: vueRef({}),
      busy: vueRef(false),
      response,
      notify: {},
      SocketClass: FakeSocket,
      timeOfDay: () => 't',
      later: (run) => timers.push(run),
    })
    let updates = 0
    watch(() => [panel.socketLog.value, panel.socketLog.value.length], () => updates++, { flush: 'sync' })
    panel.connectSocket()
    made.onopen()
    updates = 0
    for (let i = 0; i < 10_000; i++) made.onmessage({ data: `{"n":${i}}` })
    expect([panel.socketLog.value.length, timers.length]).toEqual([2, 1])
    timers.shift()()
    expect([panel.socketLog.value.length, updates]).toEqual([10_002, 1])
    made.onmessage({ data: 'last' })
    made.onclose({ code: 1000, reason: '' })
    const log = panel.socketLog.value.map(({ type, message }) => [type, message])
    expect(log.slice(-3)).toEqual([['receive', '{\n  "n": 9999\n}'], ['receive', 'last'], ['close', '连接关闭 code=1000']])
  })
})
