import { describe, expect, test } from 'vitest'
import {
  fileNameOf,
  isMarkdownPath,
  isPicturePath,
  nameWithoutExtension,
  normalizePathKey,
  renameTarget,
} from '../src/files/paths.js'
import { sha256Hex } from '../src/files/hash.js'
import { classifyDrop, pictureMarkdown } from '../src/files/drops.js'

describe('path helpers', () => {
  test.each([
    ['/home/user/notes.md', 'notes.md'],
    ['C:\\Users\\me\\a.markdown', 'a.markdown'],
    ['mixed\\dir/b.md', 'b.md'],
    ['plain.md', 'plain.md'],
    ['/ends/with/', ''],
    ['', ''],
  ])('fileNameOf(%j) is %j', (path, name) => {
    expect(fileNameOf(path)).toBe(name)
  })

  test.each([
    ['letter case is kept', '/home/user/Notes.md', '', '/home/user/Notes.md'],
    ['"\\" is part of a name', '/home/user/a\\b.md', '', '/home/user/a\\b.md'],
    ['"." components go', '/home/./user/./a.md', '', '/home/user/a.md'],
    ['".." takes the component before it', '/home/user/docs/../a.md', '', '/home/user/a.md'],
    ['".." above the root stays at the root', '/../a.md', '', '/a.md'],
    ['repeated slashes are one', '//home///user//a.md', '', '/home/user/a.md'],
    ['a trailing slash goes', '/home/user/', '', '/home/user'],
    ['relative, made absolute against the base', 'docs/../a.md', '/home/user', '/home/user/a.md'],
    ['relative against a base with "." in it', './a.md', '/home/./user/', '/home/user/a.md'],
    ['an absolute path ignores the base', '/srv/a.md', '/home/user', '/srv/a.md'],
    ['relative without a base stays relative', './x/../../a.md', '', '../a.md'],
    ['a relative base is no base', 'a.md', 'user', 'a.md'],
    ['nothing', null, '', ''],
  ])('normalizePathKey: %s', (_, path, base, key) => {
    expect(normalizePathKey(path, base)).toBe(key)
  })

  test('two files differing in letter case have two keys; two spellings of one file have one', () => {
    expect(normalizePathKey('/d/Notes.md')).not.toBe(normalizePathKey('/d/notes.md'))
    expect(normalizePathKey('notes.md', '/d')).toBe(normalizePathKey('/d/./sub/..//notes.md'))
  })

  test.each([
    ['a.PNG', true],
    ['a.jpeg', true],
    ['dir.png/a.tiff', true],
    ['a.webp', true],
    ['a.svg', false],
    ['a.md', false],
    ['png', false],
    ['a.png.md', false],
  ])('isPicturePath(%j) is %s', (path, expected) => {
    expect(isPicturePath(path)).toBe(expected)
  })

  test('Markdown paths end in .md or .markdown in any letter case', () => {
    expect(['a.md', 'b.MarkDown', '/x/.md'].every(isMarkdownPath)).toBe(true)
    expect(['a.mdx', 'a.md.txt', '', null].some(isMarkdownPath)).toBe(false)
  })
})

describe('rename name rules', () => {
  const md = { FileName: 'notes.md', FilePath: '/home/user/Downloads/notes.md' }
  const markdown = { FileName: 'Plan.MARKDOWN', FilePath: '/home/user/Downloads/Plan.MARKDOWN' }

  test('the input offers the name without its extension', () => {
    expect(nameWithoutExtension('notes.md')).toBe('notes')
    expect(nameWithoutExtension('Plan.MARKDOWN')).toBe('Plan')
    expect(nameWithoutExtension('a.md.markdown')).toBe('a.md')
  })

  test.each([
    [md, 'notes', { kind: 'unchanged' }],
    [md, '', { kind: 'empty' }],
    [md, 'todo', { kind: 'rename', newName: 'todo.md', newPath: '/home/user/Downloads/todo.md' }],
    [markdown, 'Plan', { kind: 'unchanged' }],
    [markdown, 'plan', { kind: 'rename', newName: 'plan.MARKDOWN', newPath: '/home/user/Downloads/plan.MARKDOWN' }],
    [{ FileName: 'x.md', FilePath: 'x.md' }, 'y', { kind: 'rename', newName: 'y.md', newPath: 'y.md' }],
  ])('%j renamed to %j', (entry, typed, expected) => {
    expect(renameTarget(entry, typed)).toEqual(expected)
  })
})

test('sha256Hex digests the UTF-8 bytes as lower-case hex', async () => {
  expect(await sha256Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad')
  expect(await sha256Hex('')).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855')
  // "你好" is six bytes in UTF-8
  expect(await sha256Hex('你好')).toBe('670d9743542cae3ea7ebe36af56bd53648b0a1126162e78d81a32934a711302e')
})

describe('classifyDrop', () => {
  const rows = [{ FilePath: '/d/a.md' }, { FilePath: '/d/b.markdown' }]

  test.each([
    ['new Markdown files are importable', ['/d/c.md', '/d/D.MD'], [], ['/d/c.md', '/d/D.MD']],
    ['a listed path is refused', ['/d/a.md', '/d/c.md'], ['/d/a.md'], ['/d/c.md']],
    ['other letter case or separators are not the listed path', ['/D/A.md', '\\d\\a.md'], [], ['/D/A.md', '\\d\\a.md']],
    ['anything else is refused, pictures too', ['/d/x.txt', '/d/p.png', '/d/c.md'], ['/d/x.txt', '/d/p.png'], ['/d/c.md']],
  ])('%s', (_, paths, refused, importable) => {
    expect(classifyDrop(paths, rows)).toEqual({ refused, importable })
  })

  test('a path listed twice is refused twice', () => {
    expect(classifyDrop(['/d/a.md'], [...rows, { FilePath: '/d/a.md' }]).refused).toEqual(['/d/a.md', '/d/a.md'])
  })
})

test('a picture is embedded as a data address without a media type', () => {
  expect(pictureMarkdown(new Uint8Array([0x89, 0x50, 0x4e, 0x47]))).toBe(
    '![alt](data:application/octet-stream;base64,iVBORw==)',
  )
  const large = new Uint8Array(100_000).fill(7)
  expect(pictureMarkdown(large)).toBe(`![alt](data:application/octet-stream;base64,${Buffer.from(large).toString('base64')})`)
})
