// Downloads in the programs: an attacker's page that frames answers sent as attachments, what a folder holds,
// and the refusals the frame traces (LARKSPUR_TRACE=1).
import fs from 'node:fs/promises'
import path from 'node:path'

// Pages for startHostileServer: "/dl.html" frames one attachment answer per name, each at "/<name>".
export function attachmentPages(names) {
  const pages = {
    '/dl.html': `<!doctype html>${names.map((name) => `<iframe src="/${encodeURIComponent(name)}"></iframe>`).join('')}`,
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
