// The launcher in a sandbox of its own, with fake programs placed where it looks for its tools, and the Tools page
// as a test sees it: cards, badges, the progress row, the card menu, the delete dialog and the notices.
import fs from 'node:fs/promises'
import path from 'node:path'
import { makeSandbox } from './program.mjs'
import { startDrivenProgram } from './driven_program.mjs'
import { fakeProgram } from './tool_server.mjs'
import { freePort, waitFor } from './wait.mjs'
import { findElement, waitForStillPage } from './elements.mjs'

/**
 * A launcher sandbox. bundled: ids placed among the launcher's own files (resources/tools/<id>/larkspur_<id>);
 * downloaded: ids placed in its tools folder (tools/<id>/larkspur_<id>), as a finished download leaves them.
 * binary: the launcher to copy into the sandbox (default: $LARKSPUR_BINARY).
 */
export async function makeLauncherSandbox(name, { bundled = [], downloaded = [], binary } = {}) {
  const sandbox = await makeSandbox(name, binary ? { binary } : {})
  // Every web request that is not for loopback goes to a closed port on loopback, as to a proxy: the placeholder
  // addresses of the default build (framed pages, the update article) never leave the machine, not even as a name
  // look-up. The launcher's downloads go to loopback directly.
  const port = await freePort()
  const proxy = `http://127.0.0.1:${port}`
  Object.assign(sandbox.env, {
    http_proxy: proxy,
    https_proxy: proxy,
    HTTP_PROXY: proxy,
    HTTPS_PROXY: proxy,
    all_proxy: proxy,
    no_proxy: '127.0.0.1,localhost,::1',
    NO_PROXY: '127.0.0.1,localhost,::1',
  })
  sandbox.bundledPath = (id) => path.join(sandbox.folders.launcher, 'resources', 'tools', id, `larkspur_${id}`)
  sandbox.toolPath = (id) => path.join(sandbox.folders.launcher, 'tools', id, `larkspur_${id}`)
  sandbox.launchMark = (id) => path.join(sandbox.folders.launcher, `launched-larkspur_${id}`)
  for (const id of bundled) await placeProgram(sandbox.bundledPath(id))
  for (const id of downloaded) await placeProgram(sandbox.toolPath(id))
  return sandbox
}

async function placeProgram(file) {
  await fs.mkdir(path.dirname(file), { recursive: true })
  await fs.writeFile(file, fakeProgram(512), { mode: 0o755 })
}

export async function exists(file) {
  try {
    await fs.access(file)
    return true
  } catch {
    return false
  }
}

// Starts the launcher for a test in a launcher sandbox (makeLauncherSandbox's bundled, downloaded and binary, then
// startDrivenProgram's options) and, after every start, waits until the Tools page shows its cards.
export function startLauncher(name, { bundled, downloaded, binary, ...options } = {}) {
  return startDrivenProgram({
    ...options,
    name,
    makeSandbox: (sandboxName) => makeLauncherSandbox(sandboxName, { bundled, downloaded, binary }),
    ready: waitForToolsPage,
  })
}

async function waitForToolsPage(session) {
  await waitFor(async () => (await cardIds(session)).length === 14, {
    timeoutMs: 20_000,
    what: 'the Tools page to show its cards',
  })
  await waitForStillPage(session) // the entrance animations have played
}

export const card = (id) => `[data-tool-id="${id}"]`

export function cardIds(session, within = '') {
  return session.executeScript(
    'return Array.from(document.querySelectorAll(arguments[0] + " [data-tool-id]"), (e) => e.dataset.toolId)',
    [within],
  )
}

// What a card shows below its description: its badge text, or the progress row's text and bar width.
export function cardState(session, id) {
  return session.executeScript(
    `const card = document.querySelector(arguments[0]);
     if (!card) return null;
     const badge = card.querySelector('.statusBadge');
     const row = card.querySelector('.progressRow');
     const bar = row && row.querySelector('.progressBar');
     const track = row && row.querySelector('.progressTrack');
     return {
       badge: badge ? badge.textContent.trim() : null,
       badgeClass: badge ? Array.from(badge.classList).filter((name) => name !== 'statusBadge').join(' ') : null,
       progress: row ? row.querySelector('.progressText').textContent.trim() : null,
       indeterminate: track ? track.classList.contains('indeterminate') : null,
       barShare: bar && track ? bar.getBoundingClientRect().width / track.getBoundingClientRect().width : null,
       disabled: card.classList.contains('disabled'),
     };`,
    [card(id)],
  )
}

// Waits until the card's state (see cardState) satisfies the check; the failure tells the last state seen.
export async function waitForCard(session, id, check, what, { timeoutMs = 10_000 } = {}) {
  let last = null
  try {
    return await waitFor(
      async () => {
        last = await cardState(session, id)
        return last && check(last) ? last : null
      },
      { timeoutMs, what: `the card "${id}" to show ${what}` },
    )
  } catch (error) {
    error.message += ` (last seen: ${JSON.stringify(last)})`
    throw error
  }
}

export function waitForBadge(session, id, text, options) {
  return waitForCard(session, id, (state) => state.badge === text, `"${text}"`, options)
}

// The items of the open card menu (labels, and "---" for a divider), or [] when no menu is shown.
export function menuItems(session) {
  return session.executeScript(`
    const menu = document.querySelector('.n-dropdown-menu');
    if (!menu) return [];
    return Array.from(menu.querySelectorAll('.n-dropdown-option-body, .n-dropdown-divider'), (element) =>
      element.classList.contains('n-dropdown-divider') ? '---' : element.textContent.trim());`)
}

// The notices on screen, oldest first: { title, content, type }. The kind shows only in the icon's colour, the
// component library's default colours for success, warning, error and info.
export function notices(session) {
  return session.executeScript(`
    const kinds = { '#18a058': 'success', '#f0a020': 'warning', '#d03050': 'error', '#2080f0': 'info' };
    return Array.from(document.querySelectorAll('.n-notification'), (notice) => ({
      title: (notice.querySelector('.n-notification-main__header') || {}).textContent?.trim() ?? '',
      content: (notice.querySelector('.n-notification-main__content') || {}).textContent?.trim() ?? '',
      type: kinds[getComputedStyle(notice).getPropertyValue('--n-icon-color').trim().toLowerCase()] ?? null,
    }));`)
}

export async function waitForNotice(session, title, { timeoutMs = 10_000 } = {}) {
  let last = []
  try {
    return await waitFor(
      async () => {
        last = await notices(session)
        return last.find((notice) => notice.title === title) ?? null
      },
      { timeoutMs, what: `the notice "${title}"` },
    )
  } catch (error) {
    error.message += ` (notices seen: ${JSON.stringify(last)})`
    throw error
  }
}

// Closes every notice with its close button and waits until they are gone (a notice lies over the cards of the
// right column).
export async function dismissNotices(session) {
  for (;;) {
    const close = await findElement(session, '.n-notification__close')
    if (close === null) break
    await waitForStillPage(session)
    try {
      await session.call('POST', `/element/${close}/click`, {})
    } catch {
      // the notice closed by itself meanwhile
    }
    await waitFor(async () => (await findElement(session, '.n-notification__close')) !== close, {
      what: 'a notice to close',
    })
  }
  await waitFor(async () => (await notices(session)).length === 0, { what: 'the notices to close' })
}

// Keeps the page's command calls, their answers and the events it receives (the frame's DOM messages), with the
// page's time in milliseconds, for failure messages.
export function recordBridgeTraffic(session) {
  return session.executeScript(`
    window.__bridgeTraffic = [];
    for (const [name, kind] of [['frame:call', 'call'], ['frame:reply', 'reply'], ['frame:event', 'event']]) {
      document.addEventListener(name, (message) =>
        window.__bridgeTraffic.push(Math.round(performance.now()) + ' ' + kind + ' ' + message.detail.slice(0, 200)));
    }`)
}

export function bridgeTraffic(session, last = 60) {
  return session.executeScript('return (window.__bridgeTraffic || []).slice(-arguments[0])', [last])
}
