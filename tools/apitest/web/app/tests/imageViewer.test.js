// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { useImageCards } from '../src/images/useImageCards.js'
import { viewerDocument } from '../src/images/imageViewer.js'
import { blobText, noticeCollector } from './pageHarness.js'

const SVG_WITH_SCRIPT = '<svg xmlns="http://www.w3.org/2000/svg"><script>parent.alert(1)</script></svg>'

function viewer({ clipboard = { writeText: async () => {} }, status = { url: 'https://h/final' } } = {}) {
  const windows = []
  const blobs = []
  const { shown, notify } = noticeCollector()
  const cards = useImageCards({
    currentStatus: { value: status },
    notify,
    openWindow: (options) => windows.push(options),
    urls: { createObjectURL: (blob) => (blobs.push(blob), `blob:v/${blobs.length}`) },
    clipboard,
  })
  return { cards, windows, blobs, shown }
}

describe('image viewer', () => {
  it('shows remote pictures, and the answer\'s own address without one, only as an image of its own document', async () => {
    const { cards, windows, blobs } = viewer()
    cards.openImageViewer('HTTPS://h/a.png')
    cards.openImageViewer(undefined)
    expect(windows.map((w) => [w.label, w.url])).toEqual([
      ['previewimg_apitest', 'blob:v/1'],
      ['previewimg_apitest', 'blob:v/2'],
    ])
    const shown = []
    for (const blob of blobs) {
      expect(blob.type).toBe('text/html;charset=utf-8')
      const page = new DOMParser().parseFromString(await blobText(blob), 'text/html')
      shown.push([...page.body.children].map((element) => [element.tagName, element.getAttribute('src')]))
    }
    expect(shown).toEqual([[['IMG', 'HTTPS://h/a.png']], [['IMG', 'https://h/final']]])
    expect(windows[0]).toMatchObject({ title: '图片查看器', width: 800, height: 650, minWidth: 250, minHeight: 150, transparent: true, decorations: true, visible: true })
  })

  it('shows picture data only as an image of a document of its own, so an SVG script never runs', async () => {
    const { cards, windows, blobs } = viewer()
    cards.openImageViewer(`data:image/svg+xml;base64,${btoa(SVG_WITH_SCRIPT)}`)
    expect(blobs.map((blob) => blob.type)).toEqual(['image/svg+xml', 'text/html;charset=utf-8'])
    expect(await blobText(blobs[0])).toBe(SVG_WITH_SCRIPT)
    expect(windows[0].url).toBe('blob:v/2')
    const page = new DOMParser().parseFromString(await blobText(blobs[1]), 'text/html')
    expect([...page.body.children].map((element) => [element.tagName, element.getAttribute('src')])).toEqual([['IMG', 'blob:v/1']])
    expect(page.querySelectorAll('script, iframe, object, embed')).toHaveLength(0)
    expect(page.querySelector('meta[http-equiv="Content-Security-Policy"]').content).toContain("default-src 'none'")
  })

  it('shows data that is not base64 through its own address, escaped, and never opens another scheme as a page', async () => {
    const { cards, windows, blobs } = viewer()
    cards.openImageViewer('data:image/svg+xml,<svg onload="alert(1)">"x"</svg>')
    cards.openImageViewer('javascript:alert(1)//.png')
    cards.openImageViewer('images/a.png')
    expect(windows.map((w) => w.url)).toEqual(['blob:v/1', 'blob:v/2', 'images/a.png'])
    const first = new DOMParser().parseFromString(await blobText(blobs[0]), 'text/html')
    expect(first.body.children).toHaveLength(1)
    expect(first.querySelector('img').getAttribute('src')).toBe('data:image/svg+xml,<svg onload="alert(1)">"x"</svg>')
    const second = new DOMParser().parseFromString(await blobText(blobs[1]), 'text/html')
    expect(second.querySelector('img').getAttribute('src')).toBe('javascript:alert(1)//.png')
  })

  it('takes the media type from the data address, and image/png without one', () => {
    const { cards, blobs } = viewer()
    cards.openImageViewer('data:image/gif;base64,R0lGOD')
    cards.openImageViewer('iVBORw0KGgo=')
    expect([blobs[0].type, blobs[2].type]).toEqual(['image/gif', 'image/png'])
  })

  it('says "图片地址已复制" only when the clipboard took the address', async () => {
    const copied = []
    const ok = viewer({ clipboard: { writeText: async (text) => copied.push(text) } })
    await ok.cards.copyImageUrl('https://h/a.png')
    expect([copied, ok.shown]).toEqual([['https://h/a.png'], [['success', '图片地址已复制', 1500]]])
    const refused = viewer({ clipboard: { writeText: async () => { throw new Error('denied') } } })
    await refused.cards.copyImageUrl('https://h/a.png')
    expect(refused.shown).toEqual([])
  })

  it('escapes the image source of the generated document', () => {
    expect(viewerDocument('x"><script>1</script>')).toContain('src="x&quot;&gt;&lt;script&gt;1&lt;/script&gt;"')
  })
})
