// The window chrome of the three programs as a user meets it with the real pointer: the launcher's sidebar moves
// the window while its menu items stay clicks, the update window's maximize leaves no tooltip behind, and in every
// program a notice leaves the window buttons free.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { APITEST_BINARY, startPlain } from '../lib/program.mjs'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { frameCall } from '../lib/bridge.mjs'
import { clickElement, pointerClickElement, waitForElement, waitForStillPage } from '../lib/elements.mjs'
import { startLauncher, waitForNotice } from '../lib/launcher_sandbox.mjs'
import { EDITOR_TITLE } from '../lib/editor_page.mjs'
import { PAGE_WAIT, setUrl } from '../lib/apitest_page.mjs'
import { shownTooltips } from '../lib/x11.mjs'
import { freePort, sleep, waitFor } from '../lib/wait.mjs'

const run = promisify(execFile)
const EDITOR_BINARY = process.env.LARKSPUR_EDITOR_BINARY

const LAUNCHER_TITLE = 'LarkspurTools'

// Presses the left button at a screen point, then (once `whilePressed` has resolved) moves the pointer by (dx, dy)
// in steps with the button held, and releases.
async function dragPointer(env, x, y, dx, dy, whilePressed = () => {}) {
  const xdotool = (...args) => run('xdotool', args, { env, timeout: 5000 })
  await xdotool('mousemove', String(x), String(y))
  await xdotool('mousedown', '1')
  await whilePressed()
  for (let step = 1; step <= 5; step++) {
    await xdotool('mousemove', String(Math.round(x + (dx * step) / 5)), String(Math.round(y + (dy * step) / 5)))
    await sleep(50) // openbox takes a move over by a pointer grab of its own a moment after the frame's answer
  }
  await xdotool('mouseup', '1')
}

// Keeps the page's answers to its requests to drag the window: true for each drag the frame started.
function recordDragAnswers(session) {
  return session.executeScript(`
    window.__dragAnswers = [];
    const asked = new Set();
    document.addEventListener('frame:call', (event) => {
      const call = JSON.parse(event.detail);
      if (call.cmd === 'plugin:window|start_dragging') asked.add(call.id);
    });
    document.addEventListener('frame:reply', (event) => {
      const reply = JSON.parse(event.detail);
      if (asked.delete(reply.id)) window.__dragAnswers.push(reply.ok);
    });`)
}

// The centre of the element in screen coordinates, once the page stands still; the element must be what a
// press there hits.
async function screenPointOf(session, selector) {
  await waitForStillPage(session)
  const rect = await session.windowRect()
  const point = await session.executeScript(
    `const element = document.querySelector(arguments[0]);
     const box = element.getBoundingClientRect();
     const x = Math.round(box.left + box.width / 2);
     const y = Math.round(box.top + box.height / 2);
     const hit = document.elementFromPoint(x, y);
     return hit && element.contains(hit) ? { x, y } : null;`,
    [selector],
  )
  assert.ok(point, `"${selector}" lies free under the pointer`)
  return { x: rect.x + point.x, y: rect.y + point.y }
}

// From now on, on every frame while a notice is on screen, looks at what lies under the centre of each window
// button: that is what a click there reaches.
function watchButtonsUnderNotices(session, buttons) {
  return session.executeScript(
    `const buttons = arguments[0];
     window.__underNotices = { frames: 0, covered: [] };
     const look = () => {
       if (document.querySelector('.n-notification')) {
         window.__underNotices.frames++;
         for (const button of document.querySelectorAll(buttons)) {
           const box = button.getBoundingClientRect();
           const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
           if (!hit || !button.contains(hit)) {
             const name = hit ? hit.tagName + '.' + (hit.className.baseVal ?? hit.className) : 'nothing';
             window.__underNotices.covered.push((button.id || button.title) + ' under ' + name);
           }
         }
       }
       requestAnimationFrame(look);
     };
     requestAnimationFrame(look);`,
    [buttons],
  )
}

async function buttonsStayedFree(session, what) {
  // a few frames with the notice on screen
  const seen = await waitFor(async () => {
    const under = await session.executeScript('return window.__underNotices')
    return under.frames >= 10 && under
  }, { ...PAGE_WAIT, what: `frames with ${what} on screen` })
  assert.deepEqual(seen.covered, [], `the window buttons lie free while ${what} shows`)
}

describe('the launcher', () => {
  let sandbox
  let launcher

  before(async () => {
    launcher = await startLauncher('window-chrome', { windowManager: true })
    sandbox = launcher.sandbox
  })

  after(async () => {
    await launcher?.stop()
  })

  test('a drag started in an empty part of the sidebar moves the window', async () => {
    const { session } = launcher
    const before = await session.windowRect()
    // between the logo block and the menu
    const point = await session.executeScript(`
      const logo = document.querySelector('.logoBlock').getBoundingClientRect();
      const menu = document.querySelector('.menu').getBoundingClientRect();
      const x = Math.round(logo.left + logo.width / 2);
      const y = Math.round((logo.bottom + menu.top) / 2);
      return document.elementFromPoint(x, y).classList.contains('sidebar') ? { x, y } : null;`)
    assert.ok(point, 'an empty part of the sidebar')
    await recordDragAnswers(session)
    await dragPointer(sandbox.env, before.x + point.x, before.y + point.y, 60, 40, () =>
      waitFor(() => session.executeScript('return window.__dragAnswers.length > 0'), { what: 'the page to ask to drag' }),
    )
    assert.deepEqual(await session.executeScript('return window.__dragAnswers'), [true])
    const moved = await waitFor(async () => {
      const rect = await session.windowRect()
      return (rect.x !== before.x || rect.y !== before.y) && rect
    }, { what: 'the window to move' })
    assert.deepEqual(moved, { ...before, x: before.x + 60, y: before.y + 40 })
  })

  test('a press on a menu item of the sidebar does not move the window; it opens the page', async () => {
    const { session } = launcher
    const before = await session.windowRect()
    const entry = await screenPointOf(session, '.menuEntry[data-path="/tools-web"]')
    await dragPointer(sandbox.env, entry.x, entry.y, 20, 5) // the pointer stays on the entry
    await waitFor(async () => (await session.url()).endsWith('#/tools-web'), { what: 'the menu item to open its page' })
    assert.deepEqual(await session.windowRect(), before)
    // the rows of the settings block: the click is caught before it opens anything
    for (const row of ['#aboutEntry', '#updateEntry']) {
      await session.executeScript(
        `window.__clicked = false;
         document.querySelector(arguments[0]).addEventListener('click', (event) => {
           event.stopImmediatePropagation();
           window.__clicked = true;
         }, { capture: true, once: true });`,
        [row],
      )
      const point = await screenPointOf(session, row)
      await dragPointer(sandbox.env, point.x, point.y, 10, 3)
      await waitFor(() => session.executeScript('return window.__clicked'), { what: `the press on "${row}" to be a click` })
      assert.deepEqual(await session.windowRect(), before, `a press on "${row}" moves nothing`)
    }
    await clickElement(session, '.menuEntry[data-path="/tools"]')
    await waitForElement(session, '[data-tool-id="timecalc"]', { timeoutMs: 20_000 })
  })

  test('after a click on the update window\'s maximize its "最大化" tooltip and hover are gone', async () => {
    const { session } = launcher
    const mainHandle = await session.windowHandle()
    await clickElement(session, '#updateEntry')
    const updateHandle = await waitFor(
      async () => (await session.windowHandles()).find((handle) => handle !== mainHandle),
      { what: 'the update window' },
    )
    await session.switchToWindow(updateHandle)
    await waitForElement(session, '#maximize2')
    const xdotool = (...args) => run('xdotool', args, { env: sandbox.env, timeout: 5000 })
    const maximized = async () => (await frameCall(session, 'plugin:window|is_maximized')).value === true
    // The driver's click reaches the page alone, as a click the tooltip never heard of; the pointer's goes
    // through the window.
    const clicks = [
      ['the driver', () => clickElement(session, '#maximize2')],
      ['the pointer', () => xdotool('click', '1')],
    ]
    for (const [by, click] of clicks) {
      if (await maximized()) await frameCall(session, 'plugin:window|toggle_maximize')
      await waitFor(async () => !(await maximized()), { what: 'the update window to be restored' })
      const title = await screenPointOf(session, '.docTitle')
      await xdotool('mousemove', String(title.x - 100), String(title.y))
      const maximize = await screenPointOf(session, '#maximize2')
      await xdotool('mousemove', String(maximize.x), String(maximize.y))
      await waitFor(async () => (await shownTooltips(sandbox.env)).length === 1, { what: 'the tooltip of "最大化"' })
      await click()
      await waitFor(maximized, { what: `the click of ${by} to maximize the update window` })
      // the pointer stands still over the title now
      await waitFor(() => session.executeScript('return !document.querySelector("#maximize2").matches(":hover")'), {
        what: `the maximize button to lose the hover after the click of ${by}`,
      })
      await waitFor(async () => (await shownTooltips(sandbox.env)).length === 0, {
        what: `the tooltip to go after the click of ${by}`,
      })
    }
    await clickElement(session, '#winclose2').catch((error) => {
      if (!/no such window/.test(error.message)) throw error // the window closes while the driver answers
    })
    await session.switchToWindow(mainHandle)
  })

  test('a failed download\'s notice leaves the window buttons free; the close button ends the launcher', async () => {
    const { session } = launcher
    const closed = `http://127.0.0.1:${await freePort()}/LarkspurTool/download-tools`
    await session.executeScript('localStorage.setItem("larkspur.downloadBase", arguments[0])', [closed])
    await watchButtonsUnderNotices(session, '.winBtnbox .winBtn')
    await clickElement(session, '[data-tool-id="timecalc"]')
    await waitForNotice(session, '工具下载失败', { timeoutMs: 30_000 })
    await buttonsStayedFree(session, 'the notice "工具下载失败"')
    assert.equal(await session.executeScript('return document.querySelector(".n-notification") !== null'), true)
    await pointerClickElement(session, '#winclose', { window: LAUNCHER_TITLE, env: sandbox.env })
    assert.deepEqual(await launcher.program.waitForExit(15_000), { code: 0, signal: null }, launcher.program.stderr)
  })
})

// The other two programs: how each is made to show a notice, and where its window buttons are.
const NOTICE_CASES = [
  {
    program: 'the editor',
    binary: EDITOR_BINARY,
    unset: 'LARKSPUR_EDITOR_BINARY is not set',
    title: EDITOR_TITLE,
    ready: '.windowControls',
    buttons: '.windowControls .winBtn',
    close: '.windowControls .close_btn',
    notice: '读取Markdown文件错误',
    async showNotice(session, sandbox) {
      // a later start hands over a file that is not UTF-8: the page cannot read it
      await fs.writeFile(path.join(sandbox.folders.launcher, 'latin1.md'), Buffer.from('# caf\xe9\n', 'latin1'))
      await startPlain(sandbox, ['latin1.md']).waitForExit(15_000)
    },
  },
  {
    program: 'the API tester',
    binary: APITEST_BINARY,
    unset: 'LARKSPUR_APITEST_BINARY is not set',
    title: 'LarkspurApiTest',
    ready: '.urlBox input',
    buttons: '.winBtnbox .winBtn',
    close: '#winclose',
    notice: '地址不能为空',
    async showNotice(session) {
      await setUrl(session, '')
      await clickElement(session, '.actionButton', PAGE_WAIT)
    },
  },
]

for (const program of NOTICE_CASES) {
  describe(program.program, { skip: program.binary ? false : program.unset }, () => {
    let sandbox
    let tool

    before(async () => {
      tool = await startDrivenProgram({
        name: 'window-chrome',
        binary: program.binary,
        ready: (session) => waitForElement(session, program.ready, PAGE_WAIT),
      })
      sandbox = tool.sandbox
    })

    after(async () => {
      await tool?.stop()
    })

    test(`a notice leaves the window buttons free; the close button ends ${program.program}`, async () => {
      const { session } = tool
      await watchButtonsUnderNotices(session, program.buttons)
      await program.showNotice(session, sandbox)
      await waitFor(
        () =>
          session.executeScript(
            'return Array.from(document.querySelectorAll(".n-notification")).some((e) => e.textContent.includes(arguments[0]))',
            [program.notice],
          ),
        { ...PAGE_WAIT, what: `the notice "${program.notice}"` },
      )
      await buttonsStayedFree(session, `the notice "${program.notice}"`)
      await pointerClickElement(session, program.close, { window: program.title, env: sandbox.env })
      assert.deepEqual(await tool.program.waitForExit(15_000), { code: 0, signal: null }, tool.program.stderr)
    })
  })
}
