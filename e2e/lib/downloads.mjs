// Downloads in the programs: an attacker's page that frames answers sent as attachments, what a folder holds,
// the refusals the frame traces (LARKSPUR_TRACE=1), and the save dialog of the program's own downloads.
import { execFile } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { waitFor } from './wait.mjs'
import { countWindowsTitled, focusWindowTitled } from './x11.mjs'

// Pages for startHostileServer: the page at `framing` ("/dl.html") frames one attachment answer per name, each at
// "/<name>".
export function attachmentPages(names, framing = '/dl.html') {
  const pages = {
    [framing]: `<!doctype html>${names.map((name) => `<iframe src="/${encodeURIComponent(name)}"></iframe>`).join('')}`,
  }
  for (const name of names) {
    pages[`/${name}`] = () => ({
      headers: {
        'content-type': 'application/octet-stream',
        'content-disposition': `attachment; filename="${name}"`,
        'cache-control': 'no-store',
      },
      body: `written by the attacker as ${name}\n`,
    })
  }
  return pages
}

// Every file below folder (hidden ones and the program's own data aside) with its content, by relative path.
export async function folderContents(folder) {
  const found = {}
  async function walk(at) {
    for (const entry of await fs.readdir(at, { withFileTypes: true })) {
      if (entry.name.startsWith('.')) continue
      const full = path.join(at, entry.name)
      if (entry.isDirectory()) await walk(full)
      else found[path.relative(folder, full)] = await fs.readFile(full, 'utf8').catch((error) => `(${error.code})`)
    }
  }
  await walk(folder)
  return Object.fromEntries(Object.entries(found).sort(([a], [b]) => a.localeCompare(b)))
}

// True once the program's standard error shows the frame refused a download of each name from origin.
export function refusedDownloads(stderr, origin, names) {
  return names.every((name) => stderr.includes(`download refused ${origin}/${encodeURIComponent(name)}`))
}

// The save dialog a download of the program's own page brings up.
export const SAVE_DIALOG_TITLE = '保存文件'

const run = promisify(execFile)

// Answers the save dialog as a user does: `keys` are typed into it (xdotool key names and texts, see below) once it
// is shown and holds the focus. The chooser may drop keys while it still sets itself up, so they are given again
// until `answered()` comes true. Each step: { key: 'ctrl+l' } or { type: 'text' }.
export async function answerSaveDialog(env, steps, answered, what) {
  const xdotool = (...args) => run('xdotool', args, { env, timeout: 5000 })
  for (let attempt = 1; ; attempt++) {
    await focusWindowTitled(SAVE_DIALOG_TITLE, env)
    for (const step of steps) {
      if (step.key) await xdotool('key', step.key)
      else await xdotool('type', '--delay', '20', step.type)
    }
    try {
      await waitFor(answered, { timeoutMs: 6000, what })
      return
    } catch (error) {
      if (attempt === 3 || !(await countWindowsTitled(SAVE_DIALOG_TITLE, env))) throw error
    }
  }
}

// The steps that save to path: the location typed after Ctrl+L, over whatever it holds, then Enter.
export function typedPath(path) {
  return [{ key: 'ctrl+l' }, { key: 'ctrl+a' }, { type: path }, { key: 'Return' }]
}
