import { resolveObjectURL } from 'node:buffer'
import { describe, expect, it } from 'vitest'
import { embeddedPictures } from '../src/editor/embeddedPictures.js'

const base64 = (length) => Buffer.alloc((length / 4) * 3, 7).toString('base64')
const LONG = `data:image/png;base64,${base64(20_000)}`
const OTHER = `data:application/octet-stream;base64,${base64(12_000)}`
const SHORT = `data:image/png;base64,${base64(400)}`

describe('embeddedPictures', () => {
  it('gives the component stand-ins for long data addresses only, and reads back the text as it was', () => {
    const pictures = embeddedPictures()
    const text = `# Pictures\n\n![alt](${LONG}) and ![again](${LONG})\n\n<img src="${OTHER}">\n\n![small](${SHORT})\n`
    const short = pictures.shorten(text)
    expect(short.length).toBeLessThan(2_000)
    expect(short).toContain(SHORT)
    const standIns = short.match(/blob:[^\s)"]+/g)
    expect(standIns).toHaveLength(3)
    expect(standIns[0]).toBe(standIns[1])
    expect(standIns[2]).not.toBe(standIns[0])
    expect(pictures.restore(short)).toBe(text)
    // the same text gets the same stand-ins again: equal texts stay equal in the component
    expect(pictures.shorten(text)).toBe(short)
  })

  it('keeps the bytes behind a stand-in, so the picture shows', async () => {
    const pictures = embeddedPictures({ minLength: 10 })
    const address = 'data:image/png;base64,AAECAwQFBgcICQ=='
    const standIn = pictures.shorten(`![x](${address})`).slice(5, -1)
    const blob = resolveObjectURL(standIn)
    expect(blob.type).toBe('image/png')
    expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9])
    expect(pictures.restore(`![x](${standIn})`)).toBe(`![x](${address})`)
  })

  it('leaves alone base64 that does not decode and blob addresses it did not make', () => {
    const pictures = embeddedPictures({ minLength: 10 })
    const broken = 'data:image/png;base64,AAAAA'
    expect(pictures.shorten(`![x](${broken})`)).toBe(`![x](${broken})`)
    pictures.shorten('![x](data:image/png;base64,AAECAwQFBgcICQ==)')
    expect(pictures.restore('![y](blob:larkspur://localhost/not-ours)')).toBe('![y](blob:larkspur://localhost/not-ours)')
  })
})
