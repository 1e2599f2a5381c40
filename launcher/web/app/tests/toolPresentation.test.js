import { describe, expect, it } from 'vitest'
import {
  canDeleteTool,
  formatBytes,
  progressPercent,
  progressText,
  statusBadgeClass,
  statusBadgeText,
  toolMenuOptions,
} from '../src/tools/toolPresentation.js'

const downloaded = { installed: true, source: 'installed', path: '/t/x' }
const bundled = { installed: true, source: 'bundled', path: '/t/x' }
const missing = { installed: false, source: 'missing', path: '/t/x' }
const downloading = { installed: false, source: 'downloading' }

describe('status badge', () => {
  it.each([
    [bundled, '已内置', 'statusInstalled'],
    [downloaded, '已下载', 'statusInstalled'],
    [missing, '点击下载', 'statusDownloadable'],
    [downloading, '点击下载', 'statusDownloadable'],
    [undefined, '点击下载', 'statusDownloadable'],
    [null, '点击下载', 'statusDownloadable'],
  ])('%o reads %s', (status, text, className) => {
    expect(statusBadgeText(status)).toBe(text)
    expect(statusBadgeClass(status)).toBe(className)
  })
})

describe('canDeleteTool and the card menu', () => {
  const program = { toolId: 'jsonformat', bundled: false, enable: true }
  const shipped = { toolId: 'editor', bundled: true, enable: true }
  it.each([
    ['a downloaded program', program, downloaded, true],
    ['a shipped program found downloaded', shipped, downloaded, false],
    ['a shipped program', shipped, bundled, false],
    ['a missing program', program, missing, false],
    ['a program without a known status', program, undefined, false],
    ['a program whose source says bundled', program, bundled, false],
    ['no entry', undefined, downloaded, false],
  ])('%s: %s', (_, entry, status, deletable) => {
    expect(canDeleteTool(entry, status)).toBe(deletable)
    const keys = toolMenuOptions(entry, status).map((option) => option.key)
    expect(keys).toEqual(deletable ? ['createShortcut', 'deleteDivider', 'deleteTool'] : ['createShortcut'])
  })

  it('labels the menu items', () => {
    expect(toolMenuOptions(program, downloaded)).toEqual([
      { label: '创建开始菜单快捷方式', key: 'createShortcut' },
      { type: 'divider', key: 'deleteDivider' },
      { label: '删除工具', key: 'deleteTool' },
    ])
  })
})

describe('progress', () => {
  it.each([
    [0, '0B'],
    [500, '500B'],
    [1023, '1023B'],
    [1024, '1KB'],
    [1536, '2KB'],
    [1048575, '1024KB'],
    [1048576, '1.0MB'],
    [1572864, '1.5MB'],
    [1073741824, '1024.0MB'],
  ])('formatBytes(%d) = %s', (bytes, text) => expect(formatBytes(bytes)).toBe(text))

  it.each([
    ['nothing yet', { downloaded: 0 }, null, '连接中'],
    ['no record', undefined, null, '连接中'],
    ['an attempt start without size', { toolId: 'x', downloaded: 0, total: null, percent: null }, null, '连接中'],
    ['bytes without a size', { toolId: 'x', downloaded: 1536, total: null, percent: null }, null, '2KB'],
    ['a percent', { toolId: 'x', downloaded: 420, total: 1000, percent: 42 }, 42, '42%'],
    ['a fractional percent', { percent: 41.6 }, 42, '42%'],
    ['a percent above 100', { percent: 250 }, 100, '100%'],
    ['a percent below 0', { percent: -3 }, 0, '0%'],
    ['a percent that is not finite', { percent: Number.POSITIVE_INFINITY, downloaded: 500 }, null, '500B'],
    ['a percent given as text', { percent: '42', downloaded: 0 }, null, '连接中'],
    ['the finished record', { percent: 100 }, 100, '100%'],
  ])('%s', (_, record, percent, text) => {
    expect(progressPercent(record)).toBe(percent)
    expect(progressText(record)).toBe(text)
  })
})
