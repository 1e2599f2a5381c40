// What the export item saves: the file's name, and the HTML choice as a document of its own that shows the same
// content opened from the disk (its styles inside it, nothing fetched from the program).

const MARKDOWN_EXTENSION = /\.(md|markdown)$/i

/** The name an export is offered under: the open file's name with the export's extension ("笔记.md" -> "笔记.html"). */
export function exportFileName(fileName, extension) {
  const stem = String(fileName ?? '').replace(MARKDOWN_EXTENSION, '').trim()
  return (stem === '' ? '导出' : stem) + extension
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)
}

// The sheets kept whole: the content theme and the code highlighting's style.
const CONTENT_SHEET = /\/(content-theme|highlight\.js)\//
// Rules of other sheets kept: those of the content area and of highlighted code, but not those of the editing
// modes and the component's own frame, which a saved page has none of.
const CONTENT_RULE = /\.vditor-reset|\.hljs/
const EDITING_RULE = /\.vditor-(wysiwyg|ir|sv|preview)\b|\.vditor(?![\w-])/

/** The page's style rules that style a document's content, as one style sheet's text. */
export function contentStyles(styleSheets) {
  const kept = []
  for (const sheet of styleSheets) {
    let rules
    try {
      rules = sheet.cssRules
    } catch {
      continue // a sheet the page may not read
    }
    const whole = CONTENT_SHEET.test(sheet.href ?? '')
    for (const rule of rules)
      if (whole || (CONTENT_RULE.test(rule.cssText) && !EDITING_RULE.test(rule.cssText))) kept.push(rule.cssText)
  }
  return kept.join('\n')
}

// The saved page runs nothing and loads nothing but the pictures, media and frames the document shows.
export const EXPORTED_PAGE_POLICY =
  "default-src 'none'; style-src 'unsafe-inline'; img-src data: http: https:; media-src data: http: https:; frame-src http: https:"

/**
 * The document's HTML with its code highlighted and its maths written out as the editor shows them, by the
 * highlighter and the maths renderer the page has loaded (a file opened from the disk has neither); without them
 * the code and the maths stay as text. Maths is written as MathML, which a browser shows with its own fonts.
 * @param {string} html the document's HTML
 * @param {{ hljs?: object, katex?: object, document: Document }} tools
 */
export function highlightedContent(html, { hljs, katex, document }) {
  if (!hljs && !katex) return html
  const template = document.createElement('template') // inert: nothing in it loads or runs
  template.innerHTML = html
  if (hljs) {
    for (const code of template.content.querySelectorAll('pre > code')) {
      const named = /(?:^|\s)language-(\S+)/.exec(code.className)?.[1]
      // as in the editor, code of no language or an unknown one is highlighted as JavaScript
      const language = named && hljs.getLanguage(named) ? named : 'javascript'
      code.innerHTML = hljs.highlight(code.textContent, { language, ignoreIllegals: true }).value
      code.classList.add('hljs')
    }
  }
  if (katex) {
    for (const math of template.content.querySelectorAll('.language-math')) {
      const displayMode = math.tagName !== 'SPAN'
      math.innerHTML = katex.renderToString(math.textContent.replace(/\u200b/g, ''), { displayMode, output: 'mathml', throwOnError: false })
    }
  }
  return template.innerHTML
}

/** The HTML choice's file: the document's HTML in the content area, with its styles inside. */
export function standaloneHtml({ title, body, styles }) {
  // "<" never appears in a style's text as such, so the document's text cannot end the style element
  const style = styles.replace(/</g, '\\3c ')
  return `<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${EXPORTED_PAGE_POLICY}">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<style>
body { margin: 0; background: #fff; }
.vditor-reset { max-width: 860px; margin: 0 auto; padding: 24px 32px; box-sizing: border-box; }
${style}
</style>
</head>
<body>
<div class="vditor-reset">
${body}
</div>
</body>
</html>
`
}
