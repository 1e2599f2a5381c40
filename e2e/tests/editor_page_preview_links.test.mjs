// The preview window's links in the real editor: a heading's anchor link, a link to a heading written in the
// document and an outline entry scroll the content pane to the heading, and the window's route never changes; a
// link to the program's own pages does nothing, and a web link goes to the user's browser (a recording stand-in)
// without the program asking the site for it.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { clickElement, clickElementWithText, waitForElement } from '../lib/elements.mjs'
import { installRecordingBrowser } from '../lib/recording_browser.mjs'
import { startStaticServer } from '../lib/static_server.mjs'
import { waitFor } from '../lib/wait.mjs'
import { LONG_WAIT, skipWithoutEditor, startEditor, waitForEditorText } from '../lib/editor_page.mjs'

const skip = skipWithoutEditor

// Sections far apart, so that scrolling to one is seen; the first paragraph links to the last section, to the
// program's own pages and to a site.
const paragraphs = Array.from({ length: 40 }, (_, index) => `Line ${index} of filler text.`).join('\n\n')
const OWN_LINKS = ['larkspur://localhost/?x#/editor', 'larkspur://localhost/#/editor']
const documentLinking = (site) =>
  [
    '[to the last](#Section-3)',
    '',
    ...OWN_LINKS.map((address) => `[the program](${address})`),
    '',
    `[a site](${site}/clicked)`,
    '',
    ...[1, 2, 3].flatMap((n) => [`## Section ${n}`, '', paragraphs, '']),
  ].join('\n')

let editor
let mainHandle
let site
let browser

before(async () => {
  if (skip) return
  site = await startStaticServer({ '/clicked': '<p>site</p>' })
  editor = await startEditor('editor-preview-links', {
    windowManager: true,
    args: ['sections.md'],
    prepare: async (sandbox) => {
      await fs.writeFile(path.join(sandbox.folders.launcher, 'sections.md'), documentLinking(site.origin))
      browser = await installRecordingBrowser(sandbox)
    },
  })
  mainHandle = await editor.session.windowHandle()
})

after(async () => {
  await editor?.stop()
  await site?.close()
})

// The preview window, opened from the Editor page unless it is open already; the session is switched to it.
async function switchToPreview(session) {
  const open = async () => (await session.windowHandles()).find((handle) => handle !== mainHandle)
  if (!(await open())) {
    await session.switchToWindow(mainHandle)
    await waitForEditorText(session, (text) => text.includes('Section 3'), 'the document')
    await clickElementWithText(session, '.headtool', '预览')
  }
  await session.switchToWindow(await waitFor(open, { ...LONG_WAIT, what: 'the preview window' }))
  await waitForElement(session, '#outline span[data-target-id]', LONG_WAIT)
}

// Marks the window's document and, from now on, keeps whether each click the page has handled was followed.
const watchClicks = (session) =>
  session.executeScript(`window.__e2eDocument = 'preview';
    if (!window.__clicks) window.addEventListener('click', (event) => window.__clicks.push(event.defaultPrevented ? 'not followed' : 'followed'));
    window.__clicks = [];`)

const previewStill = (session) => session.executeScript("return { document: window.__e2eDocument ?? null, hash: location.hash }")

// Where the heading with this id lies below the top of the content pane (0: scrolled to it), the pane's scroll
// offset, the window's address and whether the content is still shown.
function previewState(session, id) {
  return session.executeScript(
    `const pane = document.querySelector('#filebar');
     const heading = document.getElementById(arguments[0]);
     return {
       offset: heading ? Math.round(heading.getBoundingClientRect().top - pane.getBoundingClientRect().top) : null,
       scrollTop: pane.scrollTop,
       hash: location.hash,
       shown: document.querySelector('#preview')?.innerText.includes('Section 3') ?? false,
     };`,
    [id],
  )
}

test('anchor links, in-document links and outline entries scroll the preview to the heading; the route stays', { skip }, async () => {
  const { session } = editor
  await switchToPreview(session)
  const atHeading = async (id, what) => {
    const state = await waitFor(async () => {
      const now = await previewState(session, id)
      return Math.abs(now.offset) <= 2 && now
    }, { what })
    assert.equal(state.hash, '#/editorpreview', `${what}: the route is kept`)
    assert.equal(state.shown, true, `${what}: the content stays`)
  }
  const toTop = () => session.executeScript("document.querySelector('#filebar').scrollTop = 0")

  // the outline entry of the last section
  // (a document's ids carry the prefix that keeps them apart from the page's own)
  await clickElement(session, '#outline span[data-target-id="user-content-Section-3"]')
  await atHeading('user-content-Section-3', 'the outline entry to scroll to its heading')

  // the anchor link beside a heading (shown on hover: clicked as the page's script would be)
  await toTop()
  await session.executeScript("document.querySelector('#user-content-Section-2 a.vditor-anchor, a.vditor-anchor[href=\"#user-content-Section-2\"]').click()")
  await atHeading('user-content-Section-2', 'the anchor link to scroll to its heading')

  // a link to a heading written in the document, clicked by the driver
  await toTop()
  await clickElement(session, '#preview a[href="#user-content-Section-3"]:not(.vditor-anchor)')
  await atHeading('user-content-Section-3', 'the link in the text to scroll to its heading')
  assert.equal((await session.url()).endsWith('#/editorpreview'), true)
})

test("a link to the program's own pages does nothing; a web link goes to the browser unfetched", { skip }, async () => {
  const { session } = editor
  await switchToPreview(session)
  for (const address of OWN_LINKS) {
    await watchClicks(session)
    await clickElement(session, `#preview a[href="${address}"]`)
    const clicks = await waitFor(() => session.executeScript('return window.__clicks.length > 0 && window.__clicks'), { what: `the click on ${address}` })
    assert.deepEqual(clicks, ['not followed'], address)
    assert.deepEqual(await previewStill(session), { document: 'preview', hash: '#/editorpreview' }, address)
  }

  const address = `${site.origin}/clicked`
  await watchClicks(session)
  await clickElement(session, `#preview a[href="${address}"]`)
  await waitFor(async () => (await browser.opened()).includes(address), { ...LONG_WAIT, what: 'the address to reach the recording browser' })
  assert.deepEqual(site.requests, [], 'the program never asked the site')
  assert.deepEqual(await previewStill(session), { document: 'preview', hash: '#/editorpreview' })
})
