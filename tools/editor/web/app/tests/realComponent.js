// The Markdown component as the page imports it, in jsdom: node_modules/vditor/dist/index.js with the project's
// patch applied, with its own converter (lute), strings and highlighter run in the page as the program loads them.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'

const require = createRequire(import.meta.url)
export const vditorDist = join(dirname(require.resolve('vditor/package.json')), 'dist')

// runs one of the component's scripts and marks it loaded under the id the component looks for
function runComponentScript(path, id) {
  ;(0, eval)(readFileSync(join(vditorDist, path), 'utf8'))
  const marker = document.createElement('script')
  marker.id = id
  document.head.append(marker)
}

/** Runs the component's scripts and gives jsdom what it lacks: the engine's editing commands and rendered text. */
export function loadComponentScripts({ highlighter = true } = {}) {
  document.execCommand = () => false
  if (!('innerText' in HTMLElement.prototype)) {
    Object.defineProperty(HTMLElement.prototype, 'innerText', { get() { return this.textContent } })
  }
  runComponentScript('js/i18n/zh_CN.js', 'vditorI18nScriptzh_CN')
  runComponentScript('js/lute/lute.min.js', 'vditorLuteScript')
  if (!highlighter) return
  runComponentScript('js/highlight.js/highlight.min.js', 'vditorHljsScript')
  runComponentScript('js/highlight.js/third-languages.js', 'vditorHljsThirdScript')
}
