import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'

// Checks the built front end that the launcher embeds (run `npm run build --workspace launcher/web/app` first;
// skipped when there is no build).
const dist = join(dirname(fileURLToPath(import.meta.url)), '..', 'dist')
const built = existsSync(join(dist, 'index.html'))

describe.skipIf(!built)('built front end', () => {
  const assets = built ? readdirSync(join(dist, 'assets')) : []
  const chunk = (name, extension) => assets.filter((file) => new RegExp(`^${name}-[A-Za-z0-9_-]{8}\\.${extension}$`).test(file))

  it('has the index page, its icon and one file per chunk', () => {
    expect(existsSync(join(dist, 'favicon.png'))).toBe(true)
    for (const [name, extension] of [
      ['index', 'js'], ['index', 'css'], ['icon', 'png'], ['bg1', 'jfif'],
      ['Tools', 'js'], ['Tools', 'css'], ['ToolsWeb', 'js'], ['ToolsWeb', 'css'],
      ['ChatRoom', 'js'], ['ChatRoom', 'css'], ['update', 'js'], ['update', 'css'],
    ]) {
      expect(chunk(name, extension), `${name}.${extension}`).toHaveLength(1)
    }
    expect(assets).toHaveLength(12)
  })

  it('loads only root-absolute files of its own at start, with no service worker', () => {
    const index = readFileSync(join(dist, 'index.html'), 'utf8')
    expect(index).toContain('<title>LarkspurTool</title>')
    expect(index).toContain('<div id="app"></div>')
    const references = [...index.matchAll(/(?:src|href)="([^"]+)"/g)].map((match) => match[1])
    expect(references.sort()).toEqual(['/assets/' + chunk('index', 'css')[0], '/assets/' + chunk('index', 'js')[0], '/favicon.png'].sort())
    for (const file of assets.filter((name) => /\.(css|js)$/.test(name))) {
      const text = readFileSync(join(dist, 'assets', file), 'utf8')
      expect(text, file).not.toMatch(/serviceWorker\s*\.\s*register/)
      if (file.endsWith('.css')) expect(text.match(/url\((?!["']?(?:\/assets\/|data:))[^)]*\)/g), file).toBeNull()
    }
  })
})
