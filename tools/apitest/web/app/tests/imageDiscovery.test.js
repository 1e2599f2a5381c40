// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import {
  collectHtmlImages,
  collectJsonImages,
  collectJsonImagesInSlices,
  fitModeFor,
  imageCandidates,
  imageTypeLabel,
  isImageKeyPath,
  isImageUrl,
  jsonPathSegment,
  resolveImageUrl,
} from '../src/images/imageDiscovery.js'

const PNG_DATA = 'data:image/png;base64,iVBORw0KGgo='

describe('picture addresses', () => {
  it.each([
    ['x.PNG', true],
    ['a/b.jpg?w=200', true],
    ['c.webp#top', true],
    ['page?file=d.png', true],
    ['a.jpeg', true],
    ['i.ico', true],
    ['data:image/gif;base64,R0lG', true],
    ['e.png/', false],
    ['f.pngx', false],
    ['https://h/picture', false],
    ['a.png?x\ny', false],
    [42, false],
    [null, false],
  ])('%j is a picture address: %s', (value, expected) => {
    expect(isImageUrl(value)).toBe(expected)
  })

  it.each([
    ['Body.user.avatarUrl', true],
    ['Body.items[0].THUMB', true],
    ['Body.topic', true], // "pic" inside a longer word
    ['Body.link', false],
    ['', false],
  ])('key path %j hints a picture: %s', (path, expected) => {
    expect(isImageKeyPath(path)).toBe(expected)
  })

  it.each([
    ['empty', '', '', []],
    ['a data address, trimmed', `  ${PNG_DATA} `, '', [PNG_DATA]],
    ['a text ending in an extension counts whole', 'see https://a/x.png and b.gif', '', ['see https://a/x.png and b.gif']],
    ['an http address without extension under a picture key', 'https://h/u/1', 'Body.avatar', ['https://h/u/1']],
    ['the same without the key hint', 'https://h/u/1', 'Body.link', []],
    ['addresses inside words', 'a https://h/1.png b "https://h/2.jpg"<end>', '', ['https://h/1.png', 'https://h/2.jpg']],
    ['a "?" after an extension makes the whole text one address', 'a https://h/1.png?x y', '', ['a https://h/1.png?x y']],
    ['a comma makes the text a list', 'a https://h/1.png, b https://h/2.jpg end', '', []],
    ['a source set with two entries', 'a.png 1x, b.png 2x', '', ['a.png', 'b.png']],
    ['a source set with one entry and a descriptor', 'a.png 2x', '', []],
  ])('candidates: %s', (_, text, keyPath, expected) => {
    expect(imageCandidates(text, keyPath)).toEqual(expected)
  })

  it.each([
    [PNG_DATA, 'image/png'],
    ['data:image/svg+xml,%3Csvg%3E%3C/svg%3E-and-more', 'image/svg+xml,%3Csvg%3E%3'],
    ['https://h/a.JpEg?x', 'JPEG'],
    ['https://h/u/1', 'IMAGE'],
  ])('label of %s is %s', (url, label) => {
    expect(imageTypeLabel(url)).toBe(label)
  })

  it.each([
    ['avatar', 'avatar'],
    ['$a_1', '$a_1'],
    ['a-b', '["a-b"]'],
    ['1a', '["1a"]'],
    ['', '[""]'],
    ['say "hi"', '["say \\"hi\\""]'],
    ['名', '["名"]'],
  ])('path segment of %j is %s', (name, segment) => {
    expect(jsonPathSegment(name)).toBe(segment)
  })

  it.each([
    ['/a.png', 'https://h/p/q', 'https://h/a.png'],
    ['b.png', 'https://h/p/q', 'https://h/p/b.png'],
    ['//cdn/c.png', 'https://h/p', 'https://cdn/c.png'],
    ['HTTP://h/d.png', 'https://x/', 'HTTP://h/d.png'],
    [PNG_DATA, 'https://h/', PNG_DATA],
    ['e.png', '', 'e.png'],
    ['', 'https://h/', ''],
  ])('%j against %j resolves to %j', (url, base, expected) => {
    expect(resolveImageUrl(url, base)).toBe(expected)
  })

  it('fits small pictures whole and fills the frame with large ones', () => {
    expect([fitModeFor(200, 500), fitModeFor(800, 139), fitModeFor(800, 600)]).toEqual(['contain', 'contain', 'cover'])
  })
})

describe('pictures of a JSON value', () => {
  const cards = (value) => collectJsonImages(value).map(({ path, url, type }) => [path, url, type])

  it('walks depth first with paths, labels and the key hint', () => {
    const value = {
      2: { logo: 'https://h/logo' },
      user: { avatar: 'https://h/u/1', link: 'https://h/u/2', url: 'https://h/x.png' },
      list: ['a.png', 'b.jpg', 7, null, true],
      'my-img': PNG_DATA,
    }
    expect(cards(value)).toEqual([
      ['Body.["2"].logo', 'https://h/logo', 'IMAGE'],
      ['Body.user.avatar', 'https://h/u/1', 'IMAGE'],
      ['Body.user.url', 'https://h/x.png', 'PNG'],
      ['Body.list[0]', 'a.png', 'PNG'],
      ['Body.list[1]', 'b.jpg', 'JPG'],
      ['Body.["my-img"]', PNG_DATA, 'image/png'],
    ])
  })

  it('adds a pair of path and address once, the same address under two paths twice', () => {
    expect(cards({ a: 'x https://h/1.png y https://h/1.png z', b: 'https://h/1.png' })).toEqual([
      ['Body.a', 'https://h/1.png', 'PNG'],
      ['Body.b', 'https://h/1.png', 'PNG'],
    ])
  })

  it('gives no card for a top-level text without pictures, and walks a deeply nested value', () => {
    expect(cards('plain')).toEqual([])
    let deep = 'https://h/deep.gif'
    for (let i = 0; i < 20000; i++) deep = [deep]
    expect(collectJsonImages(deep)).toHaveLength(1)
  })

  it('gives the same cards when spread over turns of the event loop, and stops when no longer wanted', async () => {
    const value = { list: Array.from({ length: 10_000 }, (_, i) => ({ img: `/p/${i}.png`, n: i })) }
    expect(await collectJsonImagesInSlices(value, { sliceMs: 0 })).toEqual(collectJsonImages(value))
    expect(await collectJsonImagesInSlices(value, { sliceMs: 0, stillWanted: () => false })).toBeNull()
  })

  it('starts every card at cover with no load error', () => {
    expect(collectJsonImages({ img: 'a.png' })[0]).toEqual({ path: 'Body.img', url: 'a.png', type: 'PNG', fitMode: 'cover', loadError: false })
  })
})

describe('pictures of an HTML document', () => {
  const html = `<!doctype html><html><head>
    <meta property="og:image" content="https://h/og.png"><meta property="og:image" content="https://h/og">
    <meta name="twitter:image" content="/tw.webp">
    <link rel="shortcut icon" href="/favicon.ico"><link rel="apple-touch-icon" href="/touch.png">
    <script>document.body.innerHTML = '<img src="/injected.png">'</script>
  </head><body>
    <img src="/a.png"><img src="/a"><img alt="no src"><img src="rel/b.gif" srcset="c.png 1x, d.png 2x">
    <picture><source srcset="s.webp 1x"><source srcset="t.webp, u.webp 2x"></picture>
  </body></html>`

  it('reads six attribute kinds in order, resolved against the final address, without running scripts', () => {
    const found = collectHtmlImages(html, 'https://h/p/q').map(({ path, url }) => [path, url])
    expect(found).toEqual([
      ['HTML.img[src][0].src', 'https://h/a.png'],
      ['HTML.img[src][2].src', 'https://h/p/rel/b.gif'],
      ['HTML.source[srcset][0].srcset', 'https://h/p/s.webp'],
      ['HTML.source[srcset][1].srcset', 'https://h/p/t.webp'],
      ['HTML.source[srcset][1].srcset', 'https://h/p/u.webp'],
      ['HTML.img[srcset][0].srcset', 'https://h/p/c.png'],
      ['HTML.img[srcset][0].srcset', 'https://h/p/d.png'],
      ['HTML.meta[property="og:image"][0].content', 'https://h/og.png'],
      ['HTML.meta[name="twitter:image"][0].content', 'https://h/tw.webp'],
      ['HTML.link[rel~="icon"][0].href', 'https://h/favicon.ico'],
    ])
  })
})
