import { contentStyles, exportFileName, highlightedContent, standaloneHtml } from './exportDocument.js'

// The toolbar's export item. Markdown and HTML are saved through a download of the page's own making, which the
// program takes to the system's save dialog; the program then tells the page where the file went, or why it did
// not. PDF is not offered: the component's own way of making one (its scripts in a frame, then printing) produces
// nothing under the program's script policy.

export const DOWNLOAD_ENDED_EVENT = 'frame://download-ended'

export const EXPORT_TEXTS = Object.freeze({ saved: '已导出', failed: '导出失败' })
const NOTICE_MS = 4000

/**
 * @param {object} deps
 * @param {() => object} deps.getEditor the component
 * @param {() => string|undefined} deps.fileName the open file's name
 * @param {object} deps.notify           the notification service
 * @param {Document} [deps.document]
 * @param {object} [deps.urls]           createObjectURL / revokeObjectURL
 * @param {() => object} [deps.renderers] the highlighter and maths renderer the page has loaded, if any
 */
export function exportChoices({
  getEditor,
  fileName,
  notify,
  document = globalThis.document,
  urls = globalThis.URL,
  renderers = () => ({ hljs: globalThis.hljs, katex: globalThis.katex }),
}) {
  // the addresses of the exports whose download has not ended yet, oldest first
  const waiting = []

  function save(name, text, type) {
    const address = urls.createObjectURL(new Blob([text], { type }))
    waiting.push(address)
    const link = document.createElement('a')
    link.download = name
    link.href = address
    link.style.display = 'none'
    document.body.appendChild(link)
    link.click()
    link.remove()
  }

  function exporting(build) {
    return () => {
      const editor = getEditor()
      if (!editor) return
      try {
        save(...build(editor))
      } catch (error) {
        notify.error({ title: EXPORT_TEXTS.failed, content: String(error?.message ?? error), duration: NOTICE_MS })
      }
    }
  }

  const exportMarkdown = exporting((editor) => [
    exportFileName(fileName(), '.md'),
    editor.getValue(),
    'text/markdown;charset=utf-8',
  ])

  const exportHtml = exporting((editor) => {
    const name = exportFileName(fileName(), '.html')
    const page = standaloneHtml({
      title: name.replace(/\.html$/, ''),
      body: highlightedContent(editor.getHTML(), { ...renderers(), document }),
      styles: contentStyles(document.styleSheets),
    })
    return [name, page, 'text/html;charset=utf-8']
  })

  /** The program's word on the oldest export: saved (where), failed (why) or cancelled in the dialog. */
  function downloadEnded({ payload } = {}) {
    const address = waiting.shift()
    if (address) urls.revokeObjectURL(address)
    if (payload?.state === 'saved') notify.success({ title: EXPORT_TEXTS.saved, content: payload.path, duration: NOTICE_MS })
    else if (payload?.state === 'failed')
      notify.error({ title: EXPORT_TEXTS.failed, content: `${payload.path ?? ''} ${payload.error ?? ''}`.trim(), duration: NOTICE_MS })
  }

  /** The component's export item takes the page's choices: Markdown and HTML; PDF is taken away. */
  function takeOverExportItem(editor) {
    const item = editor?.vditor?.toolbar?.elements?.export
    if (!item) return
    item.querySelector('button[data-type="pdf"]')?.remove()
    const actions = { markdown: exportMarkdown, html: exportHtml }
    item.addEventListener(
      'click',
      (event) => {
        const action = actions[event.target?.closest?.('button')?.getAttribute('data-type')]
        if (!action) return
        event.preventDefault()
        event.stopPropagation()
        for (const panel of item.querySelectorAll('.vditor-hint')) panel.style.display = 'none'
        action()
      },
      true,
    )
  }

  /** Listens, on the page's own window, for the program's word on each export. */
  function listen(ownWindow) {
    return ownWindow.listen(DOWNLOAD_ENDED_EVENT, downloadEnded)
  }

  return { exportMarkdown, exportHtml, downloadEnded, takeOverExportItem, listen }
}
