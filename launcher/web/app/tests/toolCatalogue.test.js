// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest'

const frame = vi.hoisted(() => ({ invoke: null }))
vi.mock('@larkspur/frame', () => ({ invoke: (...args) => frame.invoke(...args) }))

const {
  toolCatalogue,
  externalCatalogueEntries,
  toolIdOf,
  toolFileName,
  toolDownloadUrl,
  launchCatalogueTool,
  downloadCatalogueTool,
} = await import('../src/tools/toolCatalogue.js')
const { builtDownloadBase } = await import('../src/settings.js')

const NATIVE_ORDER = ['editor', 'apitest', 'jsonformat', 'jsonview', 'jsonconvert', 'htmlminify', 'colorpalette',
  'filebase64', 'imagecompress', 'stampconv', 'timecalc']

// Answers the bridge from a table of command -> function(args); records every call.
function bridge(answers) {
  const calls = []
  frame.invoke = vi.fn(async (command, args) => {
    calls.push([command, args])
    const answer = answers[command]
    if (!answer) throw `Command ${command} not found`
    return answer(args)
  })
  return calls
}

describe('toolCatalogue', () => {
  it('carries the eleven programs in the native order and three disabled placeholders', () => {
    expect(toolCatalogue.programClass.map((entry) => entry.toolId)).toEqual(NATIVE_ORDER)
    expect(externalCatalogueEntries().map(toolIdOf)).toEqual(NATIVE_ORDER)
    for (const entry of toolCatalogue.programClass) {
      expect(entry).toMatchObject({ enable: true, launchMode: 'external', winName: entry.toolId,
        executable: `larkspur_${entry.toolId}`, bundled: ['editor', 'apitest'].includes(entry.toolId) })
    }
    expect(toolCatalogue.documentClass.map((entry) => [entry.winName, entry.name, entry.enable, entry.path]))
      .toEqual([['wordpdf', 'Word转PDF', false, ''], ['excelpdf', 'Excel转PDF', false, ''], ['pptpdf', 'PPT转PDF', false, '']])
    for (const entry of toolCatalogue.documentClass) {
      expect(['toolId', 'launchMode', 'executable', 'bundled', 'downloadUrl'].filter((key) => key in entry)).toEqual([])
    }
  })

  it('gives every card its own icon with the class "icon"', () => {
    const icons = [...toolCatalogue.programClass, ...toolCatalogue.documentClass].map((entry) => entry.icon)
    expect(new Set(icons).size).toBe(14)
    for (const icon of icons) expect(icon).toMatch(/^<svg class="icon" viewBox="0 0 \d+ 1024"/)
  })
})

describe('addresses and names', () => {
  it.each([
    [{ toolId: 'jsonformat', winName: 'other' }, 'jsonformat'],
    [{ toolId: '', winName: 'wordpdf' }, 'wordpdf'],
    [{ winName: 'wordpdf' }, 'wordpdf'],
  ])('toolIdOf(%o) = %s', (entry, id) => expect(toolIdOf(entry)).toBe(id))

  it.each([
    [{ executable: 'larkspur_jsonformat', toolId: 'jsonformat' }, 'larkspur_jsonformat.exe'],
    [{ executable: 'larkspur_jsonformat.exe' }, 'larkspur_jsonformat.exe'],
    [{ executable: 'larkspur_jsonformat.EXE' }, 'larkspur_jsonformat.EXE.exe'],
    [{ toolId: 'timecalc', winName: 'timecalc' }, 'timecalc.exe'],
    [{ winName: 'wordpdf' }, 'wordpdf.exe'],
  ])('toolFileName(%o) = %s', (entry, name) => expect(toolFileName(entry)).toBe(name))

  it.each([
    ['https://dl.example/LarkspurTool/download-tools'],
    ['https://dl.example/LarkspurTool/download-tools/'],
    ['https://dl.example/LarkspurTool/download-tools///'],
  ])('builds base + "/" + file name from %s', (base) => {
    for (const entry of toolCatalogue.programClass) {
      expect(toolDownloadUrl(entry, base)).toBe(`https://dl.example/LarkspurTool/download-tools/larkspur_${entry.toolId}.exe`)
    }
  })

  it('takes an explicit address unchanged, and the built-in base by default', () => {
    const entry = toolCatalogue.programClass[2]
    expect(toolDownloadUrl({ ...entry, downloadUrl: 'http://127.0.0.1:9/x.bin' }, 'https://ignored')).toBe('http://127.0.0.1:9/x.bin')
    expect(toolDownloadUrl({ ...entry, downloadUrl: '' }, 'https://b/')).toBe('https://b/larkspur_jsonformat.exe')
    expect(builtDownloadBase).toMatch(/^https:\/\/[^/]+\/LarkspurTool\/download-tools$/)
  })
})

describe('launchCatalogueTool', () => {
  const editor = toolCatalogue.programClass[0]

  it.each([
    ['installed: starts it', { installed: true, source: 'bundled', path: '/x' }, 'external', true],
    ['missing: starts nothing', { installed: false, source: 'missing', path: '/x' }, 'missing', false],
    ['a null answer: starts nothing', null, 'missing', false],
  ])('%s', async (_, status, mode, launched) => {
    const calls = bridge({ is_tool_installed: () => status, launch_tool: () => null })
    expect(await launchCatalogueTool(editor)).toEqual({ mode, status })
    expect(calls).toEqual([
      ['is_tool_installed', { toolId: 'editor' }],
      ...(launched ? [['launch_tool', { toolId: 'editor' }]] : []),
    ])
  })

  it.each([
    ['the status query', { is_tool_installed: () => { throw '未知工具' } }, '未知工具'],
    ['the launch', { is_tool_installed: () => ({ installed: true, source: 'installed' }), launch_tool: () => { throw '工具未安装' } }, '工具未安装'],
  ])('answers "error" with the text when %s is rejected', async (_, answers, text) => {
    bridge(answers)
    expect(await launchCatalogueTool(editor)).toEqual({ mode: 'error', error: text })
  })

  it('calls nothing for a disabled or missing entry', async () => {
    const calls = bridge({})
    expect(await launchCatalogueTool(toolCatalogue.documentClass[0])).toEqual({ mode: 'disabled' })
    expect(await launchCatalogueTool(undefined)).toEqual({ mode: 'disabled' })
    expect(calls).toEqual([])
  })
})

describe('downloadCatalogueTool', () => {
  beforeEach(() => localStorage.clear())
  const entry = toolCatalogue.programClass[3]

  it('downloads from the built address and answers "downloaded"', async () => {
    const calls = bridge({ download_tool: () => ({ path: '/t/jsonview/larkspur_jsonview', bytes: 7 }) })
    expect(await downloadCatalogueTool(entry)).toEqual({ mode: 'downloaded', result: { path: '/t/jsonview/larkspur_jsonview', bytes: 7 } })
    expect(calls).toEqual([['download_tool', { toolId: 'jsonview', downloadUrl: `${builtDownloadBase}/larkspur_jsonview.exe` }]])
  })

  it('uses the run-time base from web storage', async () => {
    localStorage.setItem('larkspur.downloadBase', 'http://127.0.0.1:8123/LarkspurTool/download-tools/')
    const calls = bridge({ download_tool: () => ({ path: 'p', bytes: 1 }) })
    await downloadCatalogueTool(entry)
    expect(calls[0][1].downloadUrl).toBe('http://127.0.0.1:8123/LarkspurTool/download-tools/larkspur_jsonview.exe')
  })

  it('answers "error" with the rejection instead of rejecting', async () => {
    bridge({ download_tool: () => { throw '下载地址无效' } })
    expect(await downloadCatalogueTool(entry)).toEqual({ mode: 'error', error: '下载地址无效' })
  })
})
