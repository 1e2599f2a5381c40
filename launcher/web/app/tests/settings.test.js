import { describe, expect, it } from 'vitest'
import {
  DOWNLOAD_BASE_STORAGE_KEY,
  aboutLinks,
  builtDownloadBase,
  nasPortalAddress,
  toolDownloadBase,
  toolsWebAddress,
  updateArticleAddress,
} from '../src/settings.js'

function storageWith(value, { throws = false } = {}) {
  return {
    getItem(key) {
      if (throws) throw new Error('storage blocked')
      return key === DOWNLOAD_BASE_STORAGE_KEY ? value : null
    },
  }
}

describe('download base', () => {
  it.each([
    ['no override', null, builtDownloadBase],
    ['a loopback override', 'http://127.0.0.1:8080/LarkspurTool/download-tools', 'http://127.0.0.1:8080/LarkspurTool/download-tools'],
    ['an override with blanks around it', '  https://mirror.test/LarkspurTool/download-tools/ ', 'https://mirror.test/LarkspurTool/download-tools/'],
    ['an empty override', '', builtDownloadBase],
    ['an override that is not an address', 'not a url', builtDownloadBase],
    ['an override of another scheme', 'file:///tmp/tools', builtDownloadBase],
  ])('%s', (_, value, base) => expect(toolDownloadBase(storageWith(value))).toBe(base))

  it('falls back to the built-in base when storage cannot be read or is absent', () => {
    expect(toolDownloadBase(storageWith('http://127.0.0.1:1/x', { throws: true }))).toBe(builtDownloadBase)
    expect(toolDownloadBase(undefined)).toBe(builtDownloadBase)
  })
})

describe("the maker's pages", () => {
  it('builds the framed addresses with their fixed paths and query keys', () => {
    expect(toolsWebAddress('https://tools.test/some/path')).toBe('https://tools.test/?theme=light')
    expect(nasPortalAddress('https://nas.test/x')).toBe('https://nas.test/')
    expect(updateArticleAddress('https://blog.test', '0123456789abcdef0123456789abcdef')).toBe(
      'https://blog.test/word?blog=0123456789abcdef0123456789abcdef',
    )
    expect(aboutLinks('www.maker.test')).toEqual(['https://maker.test', 'https://www.maker.test'])
  })

  it('has a 32-digit hexadecimal article id by default', () => {
    expect(new URL(updateArticleAddress()).searchParams.get('blog')).toMatch(/^[0-9a-f]{32}$/)
  })
})
