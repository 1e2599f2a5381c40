// The editor program: its start-up file, a later start handing a file over, dropped files reaching the page
// and widening the file-system scope, the scope itself, and ending with code 0.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile, spawn } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { Program } from '../lib/program.mjs'
import { eventsInPage, frameCall, frameCallText, listenInPage } from '../lib/bridge.mjs'
import { waitFor } from '../lib/wait.mjs'
import { focusWindowTitled } from '../lib/x11.mjs'
import { startDragSource } from '../lib/drag_source.mjs'
import { installRecordingBrowser } from '../lib/recording_browser.mjs'
import { skipWithoutEditor, startEditor } from '../lib/editor_page.mjs'

const run = promisify(execFile)
const skip = skipWithoutEditor

let sandbox
let editor
let downloads
let dataFolder
let outside
let browser

before(async () => {
  if (skip) return
  editor = await startEditor('editor', {
    windowManager: true, // minimizing and raising need one
    args: ['notes.md'],
    prepare: async (sandbox) => {
      downloads = path.join(sandbox.folders.home, 'Downloads')
      dataFolder = path.join(sandbox.folders.data, 'com.larkspur.larkspureditor')
      outside = path.join(sandbox.root, 'outside')
      for (const folder of [downloads, dataFolder, outside]) await fs.mkdir(folder, { recursive: true })
      await fs.writeFile(path.join(sandbox.folders.launcher, 'notes.md'), '# notes\n')
      await fs.writeFile(path.join(sandbox.folders.launcher, 'other.md'), '# other\n')
      await fs.writeFile(path.join(outside, 'dropped.md'), '# dropped\n')
      browser = await installRecordingBrowser(sandbox)
    },
  })
  sandbox = editor.sandbox
})

after(async () => {
  await editor?.stop()
})

async function call(cmd, args = {}) {
  return frameCall(editor.session, cmd, args)
}

test('the window opens centred at 900 x 650; the start-up file is answered made absolute, again after a reload', { skip }, async () => {
  // 1280 x 800 screen; the window manager may place the window a moment after it shows
  const centred = { x: 190, y: 75, width: 900, height: 650 }
  const rect = await waitFor(async () => {
    const now = await editor.session.windowRect()
    return Object.keys(centred).every((key) => now[key] === centred[key]) && now
  }, { what: 'the window to be centred at 900 x 650' }).catch(() => editor.session.windowRect())
  assert.deepEqual(rect, centred)
  const notes = path.join(sandbox.folders.launcher, 'notes.md')
  const first = await call('startup_markdown_path')
  assert.deepEqual([first.ok, first.value], [true, notes])
  await editor.session.executeScript('location.reload()')
  await waitFor(async () => (await editor.session.executeScript('return document.readyState')) === 'complete')
  assert.equal((await call('startup_markdown_path')).value, notes)
})

test('a later start with a relative path raises the window and hands the file over', { skip }, async () => {
  const { session } = editor
  await listenInPage(session, 'open-markdown-file')
  assert.equal((await call('plugin:window|minimize')).ok, true)
  await waitFor(async () => (await call('plugin:window|is_minimized')).value === true, { what: 'the window to minimize' })

  // The second start runs elsewhere: its relative path counts in its own folder, not in the running copy's,
  // which holds a file of that name too.
  const elsewhere = path.join(sandbox.root, 'elsewhere')
  await fs.mkdir(elsewhere, { recursive: true })
  await fs.writeFile(path.join(elsewhere, 'other.md'), '# other elsewhere\n')
  const child = spawn(sandbox.executable, ['other.md'], { env: sandbox.env, cwd: elsewhere, stdio: ['ignore', 'pipe', 'pipe'] })
  const second = new Program(child)
  assert.deepEqual(await second.waitForExit(10_000), { code: 0, signal: null }, second.stderr)

  const events = await waitFor(async () => {
    const delivered = await eventsInPage(session, 'open-markdown-file')
    return delivered.length > 0 && delivered
  }, { what: '"open-markdown-file" to reach the page' })
  assert.deepEqual(events.map((e) => e.payload), [path.join(elsewhere, 'other.md')])
  await waitFor(async () => (await call('plugin:window|is_minimized')).value === false, { what: 'the window to come forward' })
})

test('the file-system facility: one level below the data folder, any depth below Downloads', { skip }, async () => {
  const deep = path.join(dataFolder, 'sub', 'x.md')
  const refused = await call('plugin:fs|write_text_file', { path: deep, data: 'x' })
  assert.equal(refused.ok, false)
  assert.match(refused.error, /forbidden path/)
  assert.equal((await call('plugin:fs|write_text_file', { path: path.join(dataFolder, 'x.md'), data: 'x' })).ok, true)

  const nested = path.join(downloads, 'a', 'b', 'c')
  assert.equal((await call('plugin:fs|mkdir', { path: nested, recursive: true })).ok, true)
  const file = path.join(nested, 'deep.md')
  const written = await call('plugin:fs|write_text_file', { path: file, data: '# deep\n' })
  assert.equal(written.ok, true, written.error)
  assert.equal(await fs.readFile(file, 'utf8'), '# deep\n')

  const escape = await call('plugin:fs|read_text_file', { path: path.join(downloads, '..', '.bashrc') })
  assert.equal(escape.ok, false)
  await fs.symlink(outside, path.join(downloads, 'outside-link'))
  const throughLink = await call('plugin:fs|read_text_file', { path: path.join(downloads, 'outside-link', 'dropped.md') })
  assert.equal(throughLink.ok, false)
  // The program's own file commands are not held to the scope.
  assert.equal((await call('read_text_file_absolute', { path: path.join(outside, 'dropped.md') })).value, '# dropped\n')
})

test('a path holding a NUL is refused in every path argument before the disk is touched', { skip }, async () => {
  const keep = path.join(downloads, 'keep.md')
  await fs.writeFile(keep, '# keep\n')
  const kept = path.join(downloads, 'kept')
  await fs.mkdir(kept)
  await fs.writeFile(path.join(kept, 'inside.md'), '# inside\n')
  const cut = `${keep}\0.new.md` // the system would see keep.md
  const moved = path.join(downloads, 'moved.md')
  const onePath = ['exists', 'stat', 'lstat', 'read_dir', 'read_file', 'read_text_file', 'read_text_file_lines',
    'create', 'open', 'truncate', 'watch', 'mkdir']
  const cases = [
    ['write_text_file_absolute', { path: cut, content: 'lost' }],
    ['create_text_file_absolute', { path: `${downloads}/new.md\0x`, content: 'x' }],
    ['read_text_file_absolute', { path: `${keep}\0x` }],
    ['path_exists', { path: '/etc/passwd\0x' }],
    ['plugin:fs|read_dir', { path: `${downloads}/..\0` }],
    ['plugin:fs|remove', { path: `${kept}\0`, recursive: true }],
    ['plugin:fs|write_text_file', { path: cut, data: 'lost' }],
    ['plugin:fs|write_file', { path: cut, data: 'bG9zdA==', base64: true }],
    ['plugin:fs|copy_file', { fromPath: keep, toPath: cut }],
    ['plugin:fs|copy_file', { fromPath: cut, toPath: moved }],
    ['plugin:fs|rename', { oldPath: cut, newPath: moved }],
    ['plugin:fs|rename', { oldPath: keep, newPath: `${moved}\0x` }],
    ...onePath.map((name) => [`plugin:fs|${name}`, { path: cut }]),
    ['plugin:dialog|save', { options: { defaultPath: cut } }],
  ]
  for (const [command, args] of cases) {
    const refused = await frameCall(editor.session, command, args, 5000)
    assert.equal(refused.ok, false, `${command} ${JSON.stringify(args)}`)
    assert.match(refused.error, /holds a NUL character/, command)
  }
  assert.equal(await fs.readFile(keep, 'utf8'), '# keep\n')
  assert.equal(await fs.readFile(path.join(kept, 'inside.md'), 'utf8'), '# inside\n')
  assert.deepEqual((await fs.readdir(downloads)).filter((name) => /^(moved|new)/.test(name)), [])
})

test('base64 data is written whole or refused: nothing after padding is dropped, a lone character is no byte', { skip }, async () => {
  const file = path.join(downloads, 'bytes.bin')
  await fs.writeFile(file, 'before')
  for (const data of ['QQ==QUFB', 'Q', 'QUJD=RA==', 'QU-D']) {
    const refused = await call('plugin:fs|write_file', { path: file, data, base64: true })
    assert.equal(refused.ok, false, data)
    assert.match(refused.error, /not valid base64/, data)
  }
  assert.equal(await fs.readFile(file, 'utf8'), 'before')
  // Line breaks, as a MIME encoder puts them, are accepted here as the HTTP facility accepts them.
  const written = await call('plugin:fs|write_file', { path: file, data: 'QUJD\nRA==', base64: true })
  assert.equal(written.ok, true, written.error)
  assert.equal(await fs.readFile(file, 'utf8'), 'ABCD')
})

// A long document of any text, a byte order mark included (about 9.4 MB: several pieces each way). The page builds
// it and keeps what it reads back: carrying it through WebDriver would take seconds each way.
function longDocument() {
  return '\ufeff' + ('# 文档 📝 "quoted" \\ \u2028 tab\t end\n' + 'x'.repeat(200) + '\n').repeat(40_000)
}

// The length and two 32-bit FNV-1a sums of a text's UTF-16 units, the same in Node and in the page.
function textHash(text) {
  let first = 0x811c9dc5
  let second = 0x2166136
  for (let index = 0; index < text.length; index++) {
    const unit = text.charCodeAt(index)
    first = Math.imul(first ^ unit, 0x01000193)
    second = Math.imul(second ^ unit, 0x5bd1e995)
  }
  return `${text.length}:${(first >>> 0).toString(16)}:${(second >>> 0).toString(16)}`
}

// The hash of window[name] in the page.
function hashInPage(name) {
  return editor.session.executeScript(`return (${textHash})(window[arguments[0]])`, [name])
}

test('long documents of any text, a byte order mark included, go to disk and come back byte for byte; a long text that never arrived rejects its call', { skip }, async () => {
  const text = longDocument()
  const hash = textHash(text)
  await editor.session.executeScript(`window.__longDocument = (${longDocument})()`)
  assert.equal(await hashInPage('__longDocument'), hash, 'the page built the same text')
  const inPage = { content: 'window.__longDocument' }
  const file = path.join(outside, 'long.md')
  const written = await frameCall(editor.session, 'write_text_file_absolute', { path: file }, 60_000, { inPage })
  assert.equal(written.ok, true, written.error)
  assert.equal(textHash(await fs.readFile(file, 'utf8')), hash, 'the file holds the text byte for byte')
  const read = await frameCall(editor.session, 'read_text_file_absolute', { path: file }, 60_000, { keepValueAs: '__read' })
  assert.equal(read.ok, true, read.error)
  assert.equal(await hashInPage('__read'), hash, 'the text read back is the text written')

  // Through the file-system facility too, inside its scope; its text reading drops a byte order mark and
  // replaces what is not UTF-8, as a decoder in the page would.
  const scoped = path.join(downloads, 'long.md')
  const viaFacility = await frameCall(editor.session, 'plugin:fs|write_text_file', { path: scoped }, 60_000, { inPage: { data: inPage.content } })
  assert.equal(viaFacility.ok, true, viaFacility.error)
  assert.equal(textHash(await fs.readFile(scoped, 'utf8')), hash)
  const readViaFacility = await frameCall(editor.session, 'plugin:fs|read_text_file', { path: scoped }, 60_000, { keepValueAs: '__read' })
  assert.equal(readViaFacility.ok, true, readViaFacility.error)
  assert.equal(await hashInPage('__read'), textHash(text.slice(1)), 'the facility reads the text back')
  await fs.writeFile(scoped, Buffer.concat([Buffer.from('\ufeff\ufeffa'), Buffer.from([0xe6, 0x96, 0x62, 0xff])]))
  assert.equal((await call('plugin:fs|read_text_file', { path: scoped })).value, '\ufeffa\ufffdb\ufffd')

  // A call naming a long text that was never sent is refused and writes nothing.
  const missing = await frameCallText(
    editor.session,
    JSON.stringify({ id: 'missing', cmd: 'write_text_file_absolute', args: { path: file }, texts: ['content'] }),
    'missing',
  )
  assert.deepEqual([missing.ok, missing.error], [false, 'the long texts of write_text_file_absolute did not arrive'])
  assert.equal(textHash(await fs.readFile(file, 'utf8')), hash)
  // The page cannot send a body to an address it made up.
  const status = await editor.session.executeAsyncScript(
    `const done = arguments[0];
     fetch('/.frame/bridge/upload/0123456789abcdef0123456789abcdef', { method: 'POST', body: 'x' })
       .then((response) => done(response.status), (error) => done(String(error)))`,
  )
  assert.equal(status, 404)

  // A file larger than memory (sparse: it takes no disk) is refused through both ways in, and the program lives on.
  const huge = path.join(downloads, 'huge.md')
  await fs.writeFile(huge, '')
  await fs.truncate(huge, 2 ** 40)
  for (const [command, args] of [['read_text_file_absolute', { path: huge }], ['plugin:fs|read_text_file', { path: huge }]]) {
    const refused = await call(command, args)
    assert.deepEqual([refused.ok, refused.error], [false, 'Cannot allocate memory (os error 12)'], command)
  }
  assert.equal((await call('read_text_file_absolute', { path: file })).ok, true, 'the program still answers')
  await editor.session.executeScript('window.__longDocument = null; window.__read = null')
})

test('a file dropped onto the editor reaches the page with its path and opens to the file-system facility', { skip }, async () => {
  const { session } = editor
  const dropped = path.join(outside, 'dropped.md')
  const before = await call('plugin:fs|read_text_file', { path: dropped })
  assert.equal(before.ok, false, 'outside the scope before the drop')

  await session.executeScript(`
    window.__drops = [];
    document.addEventListener('frame:event', (e) => window.__drops.push(JSON.parse(e.detail)));`)
  const listening = await call('plugin:event|listen', { event: 'frame://drag-drop', handlerId: 800, windowLabel: 'editor' })
  assert.equal(listening.ok, true, listening.error)
  const source = startDragSource([dropped], sandbox.env)
  try {
    // The editor's window is centred: 900 x 650 on 1280 x 800.
    const drops = await source.dragUntil(640, 400, async () => {
      const delivered = (await session.executeScript('return window.__drops')).filter((e) => e.event === 'frame://drag-drop')
      return delivered.length > 0 && delivered
    }, 'the drop to reach the page', { timeoutMs: 10_000 })
    assert.deepEqual(drops[0].payload.paths, [dropped])
  } finally {
    source.stop()
  }
  const read = await call('plugin:fs|read_text_file', { path: dropped })
  assert.deepEqual([read.ok, read.value], [true, '# dropped\n'], read.error)
})

test('a file picked in the open-file dialog opens to the file-system facility', { skip }, async () => {
  const picked = path.join(outside, 'picked.md')
  await fs.writeFile(picked, '# picked\n')
  assert.equal((await call('plugin:fs|read_text_file', { path: picked })).ok, false, 'outside the scope before the pick')

  const answer = frameCall(editor.session, 'plugin:dialog|open', {
    options: { multiple: false, filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }] },
  }, 60_000)
  let reply = null
  answer.then((value) => (reply = value), (error) => (reply = { ok: false, error: error.message }))
  const xdotool = (...args) => run('xdotool', args, { env: sandbox.env, timeout: 5000 })
  // The chooser takes a typed path after Ctrl+L once it is shown and holds the focus. While it still sets itself
  // up it may drop keys: the path is typed again, over what the location holds, until the chooser answers.
  for (let attempt = 1; reply === null; attempt++) {
    const focused = await focusWindowTitled('Open File', sandbox.env).then(() => true, () => false)
    if (reply !== null) break
    if (!focused) throw new Error('the open-file dialog went away without an answer')
    await xdotool('key', 'ctrl+l')
    await xdotool('key', 'ctrl+a')
    await xdotool('type', '--delay', '20', picked)
    await xdotool('key', 'Return')
    await waitFor(() => reply !== null, { timeoutMs: 6000, what: 'the open-file dialog to answer' }).catch((error) => {
      if (attempt === 3) throw error
    })
  }
  assert.deepEqual([reply.ok, reply.value], [true, picked], reply.error)
  const read = await call('plugin:fs|read_text_file', { path: picked })
  assert.equal(read.ok, true, read.error)
  assert.equal((await call('plugin:fs|read_text_file', { path: path.join(outside, 'dropped-never.md') })).ok, false)
})

test('web addresses open in the desktop browser, other addresses never; text goes to the clipboard', { skip }, async () => {
  const help = 'https://help.example/editor?page=1'
  assert.equal((await call('plugin:shell|open', { path: help })).ok, true)
  for (const refused of ['file:///etc/passwd', 'javascript:alert(1)', 'https://x', 'ftp://example.com/a']) {
    const reply = await call('plugin:shell|open', { path: refused })
    assert.equal(reply.ok, false, refused)
  }
  // The last address, opened after the refused ones, tells when every earlier one would have arrived.
  const last = 'https://help.example/editor?page=2'
  assert.equal((await call('plugin:shell|open', { path: last })).ok, true)
  await waitFor(async () => (await browser.opened()).includes(last), { what: 'the browser to be handed the last address' })
  assert.deepEqual((await browser.opened()).sort(), [help, last])

  assert.equal((await call('plugin:clipboard-manager|write_text', { text: '/home/ada/笔记.md' })).ok, true)
  const { stdout } = await run('xclip', ['-selection', 'clipboard', '-o'], { env: sandbox.env, timeout: 5000 })
  assert.equal(stdout, '/home/ada/笔记.md')
})

test('exit_app ends the program with code 0', { skip }, async () => {
  await call('exit_app').catch(() => {})
  assert.deepEqual(await editor.program.waitForExit(10_000), { code: 0, signal: null })
})
