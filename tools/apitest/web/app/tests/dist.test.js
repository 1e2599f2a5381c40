import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'

// Checks the built front end that the API tester embeds (run `npm run build --workspace tools/apitest/web/app`
// first; skipped when there is no build).
const dist = join(dirname(fileURLToPath(import.meta.url)), '..', 'dist')
const built = existsSync(join(dist, 'index.html'))

describe.skipIf(!built)('built front end', () => {
  const assets = built ? readdirSync(join(dist, 'assets')) : []
  const chunk = (name, extension) => assets.filter((file) => new RegExp(`^${name}-[A-Za-z0-9_-]{8}\\.${extension}$`).test(file))

  it('has the index page, the two pictures at the root and one file per chunk', () => {
    expect(readdirSync(dist).sort()).toEqual(['assets', 'bg1.jfif', 'icon.png', 'index.html'])
    for (const [name, extension] of [['index', 'js'], ['index', 'css'], ['ApiTest', 'js'], ['ApiTest', 'css'], ['jsoneditor-icons', 'svg']]) {
      expect(chunk(name, extension), `${name}.${extension}`).toHaveLength(1)
    }
  })

  it('loads only root-absolute files of its own, names no icon and starts in Chinese', () => {
    const index = readFileSync(join(dist, 'index.html'), 'utf8')
    expect(index).toContain('<html lang="zh-CN">')
    expect(index).toContain('<title>LarkspurApiTest</title>')
    expect(index).not.toContain('rel="icon"')
    const references = [...index.matchAll(/(?:src|href)="([^"]+)"/g)].map((match) => match[1])
    for (const reference of references) expect(reference).toMatch(/^\/assets\//)
    for (const file of assets.filter((name) => /\.(css|js)$/.test(name))) {
      const text = readFileSync(join(dist, 'assets', file), 'utf8')
      if (file.endsWith('.css')) expect(text.match(/url\((?!["']?(?:\/assets\/|\/bg1\.jfif|data:))[^)]*\)/g), file).toBeNull()
    }
  })
})
