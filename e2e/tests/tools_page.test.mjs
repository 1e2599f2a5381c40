// The Tools page in the real launcher: cards and badges from the native status, the card menu, deleting a
// downloaded program, and downloading a missing one from a loopback server with the progress row on screen.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { clickElement, clickElementWithText, rightClickElement, textsOf, waitForElement } from '../lib/elements.mjs'
import {
  bridgeTraffic,
  card,
  cardIds,
  cardState,
  dismissNotices,
  exists,
  menuItems,
  notices,
  recordBridgeTraffic,
  startLauncher,
  waitForBadge,
  waitForCard,
  waitForNotice,
} from '../lib/launcher_sandbox.mjs'
import { fakeProgram, startToolServer } from '../lib/tool_server.mjs'
import { waitFor } from '../lib/wait.mjs'

const SHORTCUT = '创建开始菜单快捷方式'
const DELETE = '删除工具'

let sandbox
let launcher
let server
// 1 MiB: one stream (ranged transfers start at 2 MiB), four of the launcher's 256 KiB reads
const download = fakeProgram(1024 * 1024)
const small = fakeProgram(256 * 1024)

before(async () => {
  server = await startToolServer({
    'larkspur_jsonformat.exe': download,
    'larkspur_htmlminify.exe': download,
    'larkspur_jsonconvert.exe': small,
  })
  // editor ships with the launcher; jsonview was downloaded before, and so was apitest, which is marked bundled;
  // everything else is missing
  launcher = await startLauncher('tools-page', { bundled: ['editor'], downloaded: ['jsonview', 'apitest'] })
  sandbox = launcher.sandbox
  await recordBridgeTraffic(launcher.session)
})

after(async () => {
  await server.close()
  await launcher?.stop()
})

// Right-clicks a card and waits until the page has handled the event (the menu, if any, is rendered by then).
async function openMenuOn(session, id) {
  await session.executeScript(`
    window.__contextMenus = [];
    if (!window.__contextMenusWired) {
      window.__contextMenusWired = true;
      document.addEventListener('contextmenu', (event) => {
        const target = event.target.closest('[data-tool-id]');
        window.__contextMenus.push(target ? target.dataset.toolId : event.target.tagName + '.' + event.target.className);
      }, true);
    }`)
  await rightClickElement(session, card(id), { window: 'LarkspurTools', env: sandbox.env })
  let seen = []
  try {
    await waitFor(async () => (seen = await session.executeScript('return window.__contextMenus'))[0] === id, {
      what: `the right-click on "${id}" to reach its card`,
    })
  } catch (error) {
    error.message += ` (right-clicks seen on: ${JSON.stringify(seen)})`
    throw error
  }
  // two frames: Vue's update and the dropdown's own rendering
  await session.executeAsyncScript('requestAnimationFrame(() => requestAnimationFrame(() => arguments[0]()))')
  return menuItems(session)
}

// What the download server and the page saw, added to a failure's message.
async function explained(session, promise) {
  try {
    return await promise
  } catch (error) {
    error.message += `\nserver requests: ${JSON.stringify(server.requests)}`
    error.message += `\nnotices: ${JSON.stringify(await notices(session))}`
    error.message += `\nbridge traffic:\n${(await bridgeTraffic(session)).join('\n')}`
    throw error
  }
}

async function closeMenu(session) {
  await clickElement(session, '.pageTitle')
  await waitFor(async () => (await menuItems(session)).length === 0, { what: 'the card menu to close' })
}

test('fourteen cards in two sections; each program badge follows the native status', async () => {
  const { session } = launcher
  assert.deepEqual(await textsOf(session, '.sectionTitle'), ['编程工具', '文档工具'])
  assert.deepEqual(await cardIds(session, '#programSection + .toolList'), [
    'editor', 'apitest', 'jsonformat', 'jsonview', 'jsonconvert', 'htmlminify', 'colorpalette', 'filebase64',
    'imagecompress', 'stampconv', 'timecalc',
  ])
  assert.deepEqual(await cardIds(session, '#documentSection + .toolList'), ['wordpdf', 'excelpdf', 'pptpdf'])

  const editor = await waitForBadge(session, 'editor', '已内置')
  assert.equal(editor.badgeClass, 'statusInstalled')
  const jsonview = await waitForBadge(session, 'jsonview', '已下载')
  assert.equal(jsonview.badgeClass, 'statusInstalled')
  await waitForBadge(session, 'apitest', '已内置') // a bundled program counts as bundled in the tools folder too
  for (const id of ['jsonformat', 'timecalc']) {
    const state = await cardState(session, id)
    assert.deepEqual([state.badge, state.badgeClass], ['点击下载', 'statusDownloadable'], id)
  }
  for (const id of ['wordpdf', 'excelpdf', 'pptpdf']) {
    const state = await cardState(session, id)
    assert.deepEqual([state.disabled, state.badge, state.progress], [true, null, null], id)
  }
  assert.deepEqual(await textsOf(session, `${card('wordpdf')} .disabledOverlay`), ['正在开发中'])
})

test('the card menu offers deletion only for a downloaded program that does not ship with the launcher', async () => {
  const { session } = launcher
  const cases = [
    ['editor', [SHORTCUT]], // bundled
    ['apitest', [SHORTCUT]], // bundled, found in the tools folder
    ['jsonformat', [SHORTCUT]], // missing
    ['jsonview', [SHORTCUT, '---', DELETE]], // downloaded
  ]
  for (const [id, items] of cases) {
    assert.deepEqual(await openMenuOn(session, id), items, id)
    await closeMenu(session)
  }
  assert.deepEqual(await openMenuOn(session, 'wordpdf'), [], 'a card under development opens no menu')
  for (const id of ['editor', 'jsonview']) {
    assert.equal(await exists(sandbox.launchMark(id)), false, `a right-click does not start ${id}`)
  }
})

test('deleting a downloaded program asks first; cancel keeps it, confirm returns the card to "点击下载"', async () => {
  const { session } = launcher
  const file = sandbox.toolPath('jsonview')

  await openMenuOn(session, 'jsonview')
  await clickElementWithText(session, '.n-dropdown-option-body', DELETE)
  await waitForElement(session, '.n-dialog')
  assert.deepEqual(await textsOf(session, '.n-dialog__title'), [DELETE])
  assert.deepEqual(await textsOf(session, '.n-dialog__content'), [
    '确认删除 JSON转义？这会删除已下载的工具文件和工具文件夹，之后状态会恢复为可下载。',
  ])
  await waitFor(async () => (await menuItems(session)).length === 0, { what: 'choosing an item to close the menu' })
  await clickElementWithText(session, '.n-dialog__action button', '取消')
  await waitFor(async () => (await textsOf(session, '.n-dialog')).length === 0, { what: 'the dialog to close' })
  assert.equal(await exists(file), true, 'cancel deletes nothing')
  assert.equal((await cardState(session, 'jsonview')).badge, '已下载')

  await openMenuOn(session, 'jsonview')
  await clickElementWithText(session, '.n-dropdown-option-body', DELETE)
  await clickElementWithText(session, '.n-dialog__action button', '确认删除')
  const notice = await waitForNotice(session, '工具已删除')
  assert.deepEqual(notice, { title: '工具已删除', content: 'JSON转义 已恢复为下载状态', type: 'success' })
  await dismissNotices(session)
  await waitForBadge(session, 'jsonview', '点击下载')
  assert.equal(await exists(file), false)
  assert.equal(await exists(path.dirname(file)), false, 'the tool folder is gone')
  assert.deepEqual(await openMenuOn(session, 'jsonview'), [SHORTCUT])
  await closeMenu(session)
})

test('a click on a missing program downloads it with the progress row on the card, then starts it', async () => {
  const { session } = launcher
  await session.executeScript('localStorage.setItem("larkspur.downloadBase", arguments[0])', [server.base])
  server.hold(0) // the answer's head goes out, its body waits

  await clickElement(session, card('jsonformat'))
  const connecting = await waitForCard(session, 'jsonformat', (state) => state.progress !== null, 'its progress row')
  assert.equal(connecting.badge, null, 'the progress row takes the badge\'s place')
  assert.equal(connecting.progress, '连接中')
  assert.equal(connecting.indeterminate, true)

  server.hold(512 * 1024) // half the file, then wait again
  const half = await explained(
    session,
    waitForCard(
      session,
      'jsonformat',
      (state) => state.progress === '50%' && Math.abs(state.barShare - 0.5) < 0.02,
      'its progress at 50 %',
    ),
  )
  assert.equal(half.indeterminate, false)

  await clickElement(session, card('jsonformat')) // ignored while its download runs
  server.release()

  const notice = await waitForNotice(session, '工具下载完成', { timeoutMs: 20_000 })
  assert.deepEqual(notice, { title: '工具下载完成', content: 'JSON编辑器 已保存到安装目录 tools 文件夹', type: 'success' })
  await dismissNotices(session)
  const done = await waitForBadge(session, 'jsonformat', '已下载')
  assert.equal(done.progress, null)
  assert.deepEqual(await fs.readFile(sandbox.toolPath('jsonformat')), download)
  await waitFor(() => exists(sandbox.launchMark('jsonformat')), { what: 'the downloaded program to be started' })

  const fileRequests = server.requests.filter((request) => request.path.endsWith('/larkspur_jsonformat.exe'))
  assert.deepEqual(fileRequests.map((request) => request.range), ['bytes=0-0', null], 'one probe, one transfer')
  assert.deepEqual(await openMenuOn(session, 'jsonformat'), [SHORTCUT, '---', DELETE])
  await closeMenu(session)
})

test('a failed download says so and returns the card to "点击下载", leaving no partial file', async () => {
  const { session } = launcher
  // the server has no larkspur_timecalc.exe: every attempt gets 404
  await clickElement(session, card('timecalc'))
  await waitForCard(session, 'timecalc', (state) => state.progress !== null, 'its progress row')
  const notice = await waitForNotice(session, '工具下载失败', { timeoutMs: 20_000 })
  assert.deepEqual(notice, { title: '工具下载失败', content: '下载失败，请重试', type: 'error' })
  await waitForBadge(session, 'timecalc', '点击下载')
  assert.deepEqual(await fs.readdir(path.dirname(sandbox.toolPath('timecalc'))), [])
  assert.equal(await exists(sandbox.launchMark('timecalc')), false)
  await dismissNotices(session)
})

test('leaving the page during a download: on return the card shows it running, takes no second click, and shows its end', async () => {
  const { session } = launcher
  server.hold(512 * 1024)
  await clickElement(session, card('htmlminify'))
  await explained(session, waitForCard(session, 'htmlminify', (state) => state.progress === '50%', 'its download at 50 %'))

  await clickElement(session, '.menuEntry[data-path="/tools-web"]')
  await waitFor(async () => (await cardIds(session)).length === 0, { what: 'the Tools page to be left' })
  await clickElement(session, '.menuEntry[data-path="/tools"]')
  await waitFor(async () => (await cardIds(session)).length === 14, { what: 'the Tools page to come back' })
  await waitForBadge(session, 'jsonformat', '已下载') // the new page has its answers
  const state = await cardState(session, 'htmlminify')
  assert.deepEqual([state.badge, state.progress], [null, '50%'])
  await clickElement(session, card('htmlminify')) // the download runs: a click starts no other

  server.release()
  const notice = await waitForNotice(session, '工具下载完成', { timeoutMs: 20_000 })
  assert.equal(notice.content, 'HTML压缩解压 已保存到安装目录 tools 文件夹')
  await waitFor(() => exists(sandbox.launchMark('htmlminify')), { what: 'the downloaded program to be started' })
  await waitForBadge(session, 'htmlminify', '已下载')
  assert.equal((await cardState(session, 'htmlminify')).progress, null)
  assert.deepEqual((await notices(session)).map((shown) => shown.title), ['工具下载完成'])
  await dismissNotices(session)
})

test('the progress row moves as bytes arrive, also before 256 KiB have come', async () => {
  const { session } = launcher
  server.hold(64 * 1024) // a quarter of a 256 KiB program
  await clickElement(session, card('jsonconvert'))
  try {
    await explained(session, waitForCard(session, 'jsonconvert', (state) => state.progress === '25%', 'its progress at 25 %'))
  } finally {
    server.release()
    await waitForBadge(session, 'jsonconvert', '已下载', { timeoutMs: 20_000 })
    await dismissNotices(session)
  }
})

test('the card menu makes a menu shortcut for an installed program and warns for a missing one', async () => {
  const { session } = launcher
  await openMenuOn(session, 'jsonformat')
  await clickElementWithText(session, '.n-dropdown-option-body', SHORTCUT)
  const made = await waitForNotice(session, '已创建快捷方式到开始菜单')
  const entry = path.join(sandbox.folders.data, 'applications', 'LarkspurTool', 'JSON编辑器.desktop')
  assert.deepEqual(made, { title: '已创建快捷方式到开始菜单', content: entry, type: 'success' })
  assert.match(await fs.readFile(entry, 'utf8'), /^Name=JSON编辑器$/m)
  await dismissNotices(session)

  await openMenuOn(session, 'timecalc')
  await clickElementWithText(session, '.n-dropdown-option-body', SHORTCUT)
  const refused = await waitForNotice(session, '无法创建快捷方式')
  assert.deepEqual(refused, { title: '无法创建快捷方式', content: '工具未安装', type: 'warning' })
  assert.equal(await exists(path.join(path.dirname(entry), '时间计算器.desktop')), false)
  await dismissNotices(session)
})
