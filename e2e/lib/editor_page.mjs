// The editor's Editor page as a user meets it: its stored file list, the text the Markdown component shows, typing
// into it with real key presses.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import { frameCall } from './bridge.mjs'
import { startDrivenProgram } from './driven_program.mjs'
import { waitFor } from './wait.mjs'
import { focusWindowTitled } from './x11.mjs'

const run = promisify(execFile)

export const EDITOR_TITLE = 'LarkspurEditor'
export const EDITOR_BINARY = process.env.LARKSPUR_EDITOR_BINARY
export const skipWithoutEditor = !EDITOR_BINARY && 'LARKSPUR_EDITOR_BINARY is not set'
const LIST_KEY = 'Larkspur_Editor_FileList'

// In a script run in the page: the component's editing area that is shown (its current mode's).
export const SHOWN_AREA = "Array.from(document.querySelectorAll('#vditor .vditor-reset')).find((e) => e.offsetParent !== null)"

// Generous: the machine running the tests is shared and loaded.
export const LONG_WAIT = { timeoutMs: 30_000 }

// Starts the editor for a test (startDrivenProgram's options; the binary is $LARKSPUR_EDITOR_BINARY unless given).
export function startEditor(name, options = {}) {
  return startDrivenProgram({ ...options, name, binary: options.binary ?? EDITOR_BINARY })
}

export async function storedList(session) {
  return JSON.parse((await session.executeScript('return localStorage.getItem(arguments[0])', [LIST_KEY])) ?? '[]')
}

export function storedDraft(session, fileId) {
  return session.executeScript('return localStorage.getItem(arguments[0])', [fileId])
}

// The text of the component's visible editing area.
export function editorText(session) {
  return session.executeScript(`
    const areas = Array.from(document.querySelectorAll('#vditor .vditor-reset')).filter((e) => e.offsetParent !== null);
    return areas.map((e) => e.innerText).join('\\n');`)
}

export async function waitForEditorText(session, check, what) {
  return waitFor(async () => check(await editorText(session)), { ...LONG_WAIT, what })
}

// The name of the current row and whether each row shows its unsaved-changes dot, by file name.
export function rowsShown(session) {
  return session.executeScript(`
    return Array.from(document.querySelectorAll('.fileRow'), (row) => ({
      name: row.querySelector('.fileName').textContent.trim(),
      current: row.classList.contains('current'),
      dot: row.querySelector('.dot').classList.contains('shown'),
      missing: row.classList.contains('missing'),
    }));`)
}

export async function currentRowName(session) {
  return (await rowsShown(session)).find((row) => row.current)?.name ?? null
}

// Puts the caret at the end of the component's text and types through the X server, as a user does.
export async function typeAtEnd(session, text, env) {
  await session.executeScript(`
    const area = ${SHOWN_AREA};
    area.focus();
    const range = document.createRange();
    range.selectNodeContents(area);
    range.collapse(false);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);`)
  await typeAtCaret(text, env)
}

// Types through the X server wherever the component's caret is.
export async function typeAtCaret(text, env) {
  await focusWindowTitled(EDITOR_TITLE, env)
  await run('xdotool', ['type', '--delay', '60', text], { env, timeout: 30_000 })
}

// Ends a driven editor through its own exit_app, as its close button does: it must end with code 0. The session
// and the driver go with it.
export async function exitProgram(driven) {
  await frameCall(driven.session, 'exit_app').catch(() => {})
  const ended = await driven.program.waitForExit(15_000)
  await driven.session.end()
  await driven.driver.stop()
  if (ended.code !== 0 || ended.signal !== null) throw new Error(`the program ended with ${JSON.stringify(ended)}`)
}
