// @vitest-environment jsdom
// httpFetch against a stand-in for the frame's bridge (the facility's steps) and for the body address.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { httpFetch } from '../src/index.js'
import { toBase64 } from '../src/http.js'
import { fakeBridge } from './fake_bridge.js'

const BODY_ADDRESS = 'larkspur://localhost/.frame/http/body/token'

// inline: the body comes with the head (a small body), else it is read by its address.
function facility({ head = {}, body = new Uint8Array(), errors = {}, inline = false } = {}) {
  fetchBody.mockImplementation(async () => new Response(body))
  return fakeBridge(({ cmd, args }) => {
    const operation = cmd.replace('plugin:http|', '')
    if (errors[operation]) return { error: errors[operation] }
    if (operation === 'fetch') return 7
    if (operation === 'fetch_send')
      return {
        status: 200,
        statusText: 'OK',
        url: 'https://api.test/final',
        headers: [],
        rid: args.rid ?? 8,
        ...(inline ? { body: toBase64(body) } : {}),
        ...head,
      }
    if (operation === 'fetch_read_body') return { address: BODY_ADDRESS, size: body.length }
    if (operation === 'fetch_cancel') return null
    return { error: `operation ${operation} is not allowed` }
  })
}

let bridge
const fetchBody = vi.fn()
beforeEach(() => vi.stubGlobal('fetch', fetchBody))
afterEach(() => {
  bridge?.remove()
  vi.unstubAllGlobals()
  fetchBody.mockReset()
})

describe('httpFetch', () => {
  it('gathers headers lower case, ordered and merged, and resolves the address against the page', async () => {
    bridge = facility()
    await httpFetch('api/items?x=1', {
      method: 'post',
      headers: { Zeta: 'z', Accept: 'text/plain', accept: 'application/json', 'User-Agent': 'mine/1', Cookie: 'c=1' },
      body: '{"a":"1"}',
    })
    const send = bridge.calls[0]
    expect(send.cmd).toBe('plugin:http|fetch_send') // started and sent in one call
    expect(send.args).toEqual({
      method: 'POST',
      url: new URL('api/items?x=1', document.baseURI).href,
      headers: [
        ['accept', 'text/plain, application/json'],
        ['cookie', 'c=1'], // dropped by the facility, not by the page
        ['user-agent', 'mine/1'],
        ['zeta', 'z'],
      ],
      body: '{"a":"1"}',
      bodyInlineLimit: 64 * 1024,
    })
    expect(bridge.calls.map((call) => call.cmd)).toEqual(['plugin:http|fetch_send', 'plugin:http|fetch_read_body'])
    expect(bridge.calls[1].args).toEqual({ rid: 8 })
    expect(fetchBody).toHaveBeenCalledWith(BODY_ADDRESS)
  })

  it('sends a list of headers in its order, one line per pair, names as given and values checked', async () => {
    bridge = facility()
    const headers = [['X-Dup', 'one'], ['x-dup', ' two '], ['CONTENT-TYPE', 'text/plain'], ['X-Dup', 'three']]
    await httpFetch('https://x/', { headers })
    expect(bridge.calls[0].args.headers).toEqual([['X-Dup', 'one'], ['x-dup', 'two'], ['CONTENT-TYPE', 'text/plain'], ['X-Dup', 'three']])
    await expect(httpFetch('https://x/', { headers: [['a', 'line\r\nbreak']] })).rejects.toThrow(TypeError)
  })

  it('takes a small body from the head, with no further call', async () => {
    bridge = facility({ inline: true, body: new Uint8Array([0, 255, 10, 13]) })
    const response = await httpFetch('https://api.test/small')
    expect([...(await response.bytes())]).toEqual([0, 255, 10, 13])
    expect(bridge.calls.map((call) => call.cmd)).toEqual(['plugin:http|fetch_send'])
    expect(fetchBody).not.toHaveBeenCalled()
  })

  it('sends no body when there is none and binary bodies as base64', async () => {
    bridge = facility()
    await httpFetch('https://api.test/a')
    await httpFetch('https://api.test/b', { method: 'PUT', body: new Uint8Array([0, 255, 10]) })
    expect(bridge.calls[0].args).toMatchObject({ method: 'GET', headers: [], body: null })
    expect(bridge.calls[2].args).toMatchObject({ method: 'PUT', body: 'AP8K', bodyBase64: true })
  })

  it('gives status, reason, final address, every header line and the body in each form', async () => {
    const bytes = new Uint8Array([...new TextEncoder().encode('\uFEFF{"名":"值"}'), 0xff])
    bridge = facility({
      head: {
        status: 404,
        statusText: 'Not Found',
        headers: [
          ['content-type', 'application/json'],
          ['set-cookie', 'a=1'],
          ['set-cookie', 'b=2'],
          ['x-tag', 'one'],
          ['x-tag', 'two'],
          ['x-name', '名'],
        ],
      },
      body: bytes,
    })
    const response = await httpFetch('https://api.test/start')
    expect(response.status).toBe(404)
    expect(response.statusText).toBe('Not Found')
    expect(response.ok).toBe(false)
    expect(response.url).toBe('https://api.test/final')
    expect([...response.headers]).toEqual([
      ['content-type', 'application/json'],
      ['set-cookie', 'a=1'],
      ['set-cookie', 'b=2'],
      ['x-name', '\xe5\x90\x8d'],
      ['x-tag', 'one, two'],
    ])
    expect([...(await response.bytes())]).toEqual([...bytes])
    expect(response.bodyUsed).toBe(true)
    await expect(response.text()).rejects.toThrow(TypeError) // read once, as fetch's Response

    const read = async (how) => (await httpFetch('https://api.test/start'))[how]()
    expect([...new Uint8Array(await read('arrayBuffer'))]).toEqual([...bytes])
    expect(await read('text')).toBe('{"名":"值"}\uFFFD')
    const blob = await read('blob')
    expect(blob.type).toBe('application/json')
    expect(blob.size).toBe(bytes.length)
  })

  it('rejects with the facility text, and refuses what the webview refuses before calling', async () => {
    bridge = facility({ errors: { fetch_send: 'the scheme of ftp://x/ is not supported' } })
    await expect(httpFetch('ftp://x/')).rejects.toBe('the scheme of ftp://x/ is not supported')
    await expect(httpFetch('https://x/', { headers: { 'bad name': 'v' } })).rejects.toThrow(TypeError)
    await expect(httpFetch('https://x/', { headers: { a: 'line\r\nbreak' } })).rejects.toThrow(TypeError)
    await expect(httpFetch('https://x/', { method: 'CONNECT' })).rejects.toThrow(TypeError)
    expect(bridge.calls).toHaveLength(1)
  })

  it('refuses a status the webview would refuse', async () => {
    bridge = facility({ head: { status: 600, statusText: '' } })
    await expect(httpFetch('https://api.test/')).rejects.toThrow(RangeError)
  })

  it('cancels the request when its signal aborts', async () => {
    const controller = new AbortController()
    bridge = fakeBridge(({ cmd }) => {
      if (cmd === 'plugin:http|fetch') return 3
      if (cmd === 'plugin:http|fetch_send') {
        controller.abort()
        return { error: 'the request was cancelled' }
      }
      return null
    })
    await expect(httpFetch('https://api.test/', { signal: controller.signal })).rejects.toMatchObject({
      name: 'AbortError',
    })
    // Started apart, so that the abort has the request's id to cancel it by.
    expect(bridge.calls.map((call) => call.cmd)).toEqual([
      'plugin:http|fetch',
      'plugin:http|fetch_send',
      'plugin:http|fetch_cancel',
    ])
    expect(bridge.calls[1].args).toEqual({ rid: 3, bodyInlineLimit: 64 * 1024 })
    expect(bridge.calls[2].args).toEqual({ rid: 3 })
  })
})
