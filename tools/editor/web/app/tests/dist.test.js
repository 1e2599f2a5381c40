import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'

// Checks the built front end that the editor embeds (run `npm run build --workspace tools/editor/web/app` first;
// skipped when there is no build).
const dist = join(dirname(fileURLToPath(import.meta.url)), '..', 'dist')
const built = existsSync(join(dist, 'index.html'))

function filesBelow(folder) {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath ?? entry.path, entry.name)))
}

describe.skipIf(!built)('built front end', () => {
  const assets = built ? readdirSync(join(dist, 'assets')) : []
  const chunk = (name, extension) => assets.filter((file) => new RegExp(`^${name}-[A-Za-z0-9_-]{8}\\.${extension}$`).test(file))

  it('has the index page, the background and one file per page chunk', () => {
    const index = readFileSync(join(dist, 'index.html'), 'utf8')
    expect(index).toContain('<html lang="zh-CN">')
    expect(index).toContain('<title>LarkspurEditor</title>')
    expect(existsSync(join(dist, 'bg1.jfif'))).toBe(true)
    for (const name of ['index', 'Editor', 'EditorPreview']) {
      expect(chunk(name, 'js'), name).toHaveLength(1)
      expect(chunk(name, 'css'), name).toHaveLength(1)
    }
  })

  it('holds the Markdown component resources under /dist/ that the component loads from the program', () => {
    const resources = filesBelow(join(dist, 'dist'))
    for (const file of ['js/i18n/zh_CN.js', 'js/lute/lute.min.js', 'js/icons/material.js', 'js/icons/ant.js',
      'js/highlight.js/styles/stackoverflow-dark.min.css', 'js/katex/katex.min.js', 'js/mermaid/mermaid.min.js',
      'js/echarts/echarts.min.js', 'css/content-theme/light.css', 'images/img-loading.svg']) {
      expect(resources, file).toContain(file)
    }
    const count = (prefix) => resources.filter((file) => file.startsWith(prefix)).length
    expect([count('js/highlight.js/'), count('js/i18n/'), count('images/emoji/'), resources.length]).toEqual([254, 9, 17, 409])
  })
})
