// The API tester's page as a user works it: entries, the request line, the two tables, the response tabs; and a
// loopback HTTP server that answers by path and keeps what it got.
import http from 'node:http'
import { APITEST_BINARY } from './program.mjs'
import { startDrivenProgram } from './driven_program.mjs'
import { clickElement, clickElementWithText, waitForElement, waitForStillPage, waitForText } from './elements.mjs'
import { waitFor } from './wait.mjs'

export const skipWithoutTester = !APITEST_BINARY && 'the API tester is not configured (LARKSPUR_APITEST_BINARY)'

// The machine is shared: every wait for the page is generous.
export const PAGE_WAIT = { timeoutMs: 30_000 }

// Starts the tester for a test (startDrivenProgram's options; the binary is $LARKSPUR_APITEST_BINARY unless given)
// and, after every start, waits until the page shows its entry list.
export function startTester(name, options = {}) {
  return startDrivenProgram({
    ...options,
    name,
    binary: options.binary ?? APITEST_BINARY,
    ready: (session) => waitForElement(session, '#addApi', PAGE_WAIT),
  })
}

// Replaces the value of a text box with text: emptied as by a deletion (an input event, which a WebDriver clear
// does not send, so a bound box would put its old value back), then typed as keys.
export async function typeInto(session, selector, text) {
  const id = await waitForElement(session, selector, PAGE_WAIT)
  await session.executeScript(
    `const box = document.querySelector(arguments[0]);
     box.focus();
     box.value = '';
     box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteContentBackward' }));`,
    [selector],
  )
  if (text !== '') await session.call('POST', `/element/${id}/value`, { text })
}

export async function chooseMethod(session, label) {
  await clickElement(session, '.methodSelect', PAGE_WAIT)
  await clickElementWithText(session, '.n-base-select-option', label, PAGE_WAIT)
  await waitForText(session, '.methodSelect .n-base-selection-input', label, PAGE_WAIT)
}

export function setUrl(session, url) {
  return typeInto(session, '.urlBox input', url)
}

// Fills row `index` of the shown table (请求头 or 请求内容), adding rows as needed.
export async function fillRow(session, index, key, value) {
  const rows = '.requestTables .kvRow:not(.kvHead)'
  await waitFor(
    async () => {
      const count = await session.executeScript('return document.querySelectorAll(arguments[0]).length', [rows])
      if (count > index) return true
      await clickElement(session, '.requestTables .addRow', PAGE_WAIT)
      return false
    },
    { ...PAGE_WAIT, what: `row ${index + 1} of the table` },
  )
  await typeInto(session, `${rows}:nth-child(${index + 2}) .kvCell:nth-child(1) input`, key)
  await typeInto(session, `${rows}:nth-child(${index + 2}) .kvCell:nth-child(2) input`, value)
}

// Makes a click again while something (a closing menu, a notice) lies over its target for a moment.
export function retryIntercepted(session, click, what) {
  return waitFor(
    async () => {
      try {
        await click()
        return true
      } catch (error) {
        if (!/intercepted/.test(error.message)) throw error
        return false
      }
    },
    { ...PAGE_WAIT, what },
  )
}

// Opens a tab and waits until the tab's animation has ended (the pane that leaves is gone).
export async function openRequestTab(session, name) {
  await retryIntercepted(session, () => clickElementWithText(session, '.requestTables .n-tabs-tab', name, PAGE_WAIT), `the tab ${name}`)
  await waitForStillPage(session, PAGE_WAIT)
}

export async function openResponseTab(session, name) {
  await retryIntercepted(session, () => clickElementWithText(session, '.responseTabs .n-tabs-tab', name, PAGE_WAIT), `the tab ${name}`)
  await waitForStillPage(session, PAGE_WAIT)
}

// Presses Send and waits until the page is idle again with the status of this request shown (the status line of
// the one before is marked and must be gone); resolves with the status line's text.
export async function send(session) {
  await session.executeScript('const line = document.querySelector(".statusLine"); if (line) line.dataset.e2eOld = "1"')
  await retryIntercepted(session, () => clickElement(session, '.actionButton', PAGE_WAIT), 'Send')
  return waitFor(
    () =>
      session.executeScript(`const line = document.querySelector('.statusLine');
        return line && !line.dataset.e2eOld && !document.querySelector('.busyOverlay') ? line.textContent.trim() : null`),
    { ...PAGE_WAIT, what: 'the status of the request' },
  )
}

// A loopback HTTP server: routes maps a path to (request, body) => { status, type, body }. Every request is kept
// with its method, address, headers and body text.
export function startApiServer(routes) {
  const requests = []
  const server = http.createServer((request, response) => {
    const chunks = []
    request.on('data', (chunk) => chunks.push(chunk))
    request.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8')
      const url = new URL(request.url, 'http://127.0.0.1')
      requests.push({ method: request.method, path: url.pathname, search: url.search, headers: request.headers, body })
      const route = routes[url.pathname]
      const answer = route ? route(request, body) : { status: 404, type: 'text/plain', body: 'not found' }
      response.writeHead(answer.status ?? 200, { 'content-type': answer.type })
      response.end(answer.body)
    })
  })
  return new Promise((resolve, reject) => {
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () =>
          new Promise((done) => {
            server.close(() => done())
            server.closeAllConnections()
          }),
      })
    })
  })
}
