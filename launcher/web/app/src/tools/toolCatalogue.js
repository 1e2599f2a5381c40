import { invoke } from '@larkspur/frame'
import { toolDownloadBase } from '../settings.js'
import editorIcon from './icons/editor.svg?raw'
import apitestIcon from './icons/apitest.svg?raw'
import jsonformatIcon from './icons/jsonformat.svg?raw'
import jsonviewIcon from './icons/jsonview.svg?raw'
import jsonconvertIcon from './icons/jsonconvert.svg?raw'
import htmlminifyIcon from './icons/htmlminify.svg?raw'
import colorpaletteIcon from './icons/colorpalette.svg?raw'
import filebase64Icon from './icons/filebase64.svg?raw'
import imagecompressIcon from './icons/imagecompress.svg?raw'
import stampconvIcon from './icons/stampconv.svg?raw'
import timecalcIcon from './icons/timecalc.svg?raw'
import wordpdfIcon from './icons/wordpdf.svg?raw'
import excelpdfIcon from './icons/excelpdf.svg?raw'
import pptpdfIcon from './icons/pptpdf.svg?raw'

/**
 * @typedef {object} ToolCatalogueItem
 * One card of the Tools page. Optional fields are absent, never null.
 * @property {boolean} enable        the card can be used; false shows "正在开发中" and ignores clicks
 * @property {string} [toolId]       the program's id on the native side, sent as `toolId` with every tool command
 * @property {'external'} [launchMode] a separate program the native side finds, downloads, starts and removes
 * @property {string} [executable]   file stem of the program, used only for the download address
 * @property {boolean} [bundled]     ships with the launcher: never offered for deletion
 * @property {string} winName        the card's list key; the fallback id
 * @property {string} name           the card's title, the shortcut's name and the name in notices
 * @property {string} content        the one-line description
 * @property {string} [path]         empty on the document placeholders; nothing reads it
 * @property {string} icon           the card's picture as SVG markup with the class "icon"
 * @property {string} [downloadUrl]  an explicit download address replacing the built one
 */

function program(id, name, content, icon, bundled = false) {
  return {
    enable: true,
    toolId: id,
    launchMode: 'external',
    executable: `larkspur_${id}`,
    bundled,
    winName: id,
    name,
    content,
    icon,
  }
}

function placeholder(winName, name, content, icon) {
  return { enable: false, winName, name, content, path: '', icon }
}

/** The cards of the Tools page: the eleven programs, in the native catalogue's order, and three placeholders. */
export const toolCatalogue = Object.freeze({
  programClass: Object.freeze([
    program('editor', 'Editor', '所见即所得Markdowm编辑器', editorIcon, true),
    program('apitest', 'API测试中心', '可以测试在线API或者局域网API功能', apitestIcon, true),
    program('jsonformat', 'JSON编辑器', '对JSON数据进行编,压缩,排序等', jsonformatIcon),
    program('jsonview', 'JSON转义', '对JSON数据进行转义', jsonviewIcon),
    program('jsonconvert', '大小写转换', '对大小写进行转换', jsonconvertIcon),
    program('htmlminify', 'HTML压缩解压', '对html代码进行压缩和解压', htmlminifyIcon),
    program('colorpalette', '吸色器', '找到你最喜爱的颜色', colorpaletteIcon),
    program('filebase64', '文件转Base64', '任意文件转Base64', filebase64Icon),
    program('imagecompress', '图片编辑', '对图片进行自定义编辑', imagecompressIcon),
    program('stampconv', '时间戳转换器', '时间戳转换和反转', stampconvIcon),
    program('timecalc', '时间计算器', '光阴似箭，岁月如梭', timecalcIcon),
  ]),
  documentClass: Object.freeze([
    placeholder('wordpdf', 'Word转PDF', '把Word转为PDF', wordpdfIcon),
    placeholder('excelpdf', 'Excel转PDF', '把Excel转为PDF', excelpdfIcon),
    placeholder('pptpdf', 'PPT转PDF', '把PPT转为PDF', pptpdfIcon),
  ]),
})

/** The entries that get a status query, a badge and a progress bar: enabled "external" programs, in order. */
export function externalCatalogueEntries(catalogue = toolCatalogue) {
  return [...catalogue.programClass, ...catalogue.documentClass].filter(
    (entry) => entry.enable === true && entry.launchMode === 'external',
  )
}

function isFilledText(value) {
  return typeof value === 'string' && value !== ''
}

/** The id sent as `toolId`: the entry's `toolId`, or its `winName` when that is absent or empty. */
export function toolIdOf(entry) {
  return isFilledText(entry.toolId) ? entry.toolId : entry.winName
}

/** The program's file name on the download server: the stem with ".exe" appended unless it already ends so. */
export function toolFileName(entry) {
  const stem = isFilledText(entry.executable) ? entry.executable : toolIdOf(entry)
  return stem.endsWith('.exe') ? stem : `${stem}.exe`
}

/**
 * Where a program is downloaded from: the entry's own `downloadUrl`, or the download base without its trailing
 * slashes, "/" and the file name.
 * @param {ToolCatalogueItem} entry
 * @param {string} [base] the download base (the built-in one, or the run-time override)
 */
export function toolDownloadUrl(entry, base = toolDownloadBase()) {
  if (isFilledText(entry.downloadUrl)) return entry.downloadUrl
  return `${base.replace(/\/+$/, '')}/${toolFileName(entry)}`
}

/** Asks the native side where the program stands; the answer or the rejection passes on unchanged. */
export function queryToolStatus(entry) {
  return invoke('is_tool_installed', { toolId: toolIdOf(entry) })
}

/**
 * Starts a program when the native side has it. Never rejects.
 * @returns {Promise<{mode: 'disabled'} | {mode: 'external', status: object} | {mode: 'missing', status: object}
 *   | {mode: 'error', error: unknown}>}
 */
export async function launchCatalogueTool(entry) {
  if (!entry || entry.enable !== true) return { mode: 'disabled' }
  try {
    const status = await queryToolStatus(entry)
    if (status?.installed === true) {
      await invoke('launch_tool', { toolId: toolIdOf(entry) })
      return { mode: 'external', status }
    }
    return { mode: 'missing', status }
  } catch (error) {
    return { mode: 'error', error }
  }
}

/**
 * Downloads a program; the call lasts the whole download. Never rejects.
 * @returns {Promise<{mode: 'downloaded', result: object} | {mode: 'error', error: unknown}>}
 */
export async function downloadCatalogueTool(entry) {
  try {
    const result = await invoke('download_tool', { toolId: toolIdOf(entry), downloadUrl: toolDownloadUrl(entry) })
    return { mode: 'downloaded', result }
  } catch (error) {
    return { mode: 'error', error }
  }
}
