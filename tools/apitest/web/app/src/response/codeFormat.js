import { html as beautifyHtmlText } from 'js-beautify'
import Prism from 'prismjs/components/prism-core.js'
import 'prismjs/components/prism-clike.js'
import 'prismjs/components/prism-javascript.js'

/** Indents HTML: two TAB characters per nesting level, no blank lines kept. */
export function beautifyHtml(text) {
  // the beautifier would otherwise take a TAB indent as one TAB per level
  return beautifyHtmlText(text, { indent_size: 2, indent_char: '\t', indent_with_tabs: false, preserve_newlines: false })
}

/** Highlighted markup of a text, with the JavaScript rules (the code view's only grammar). */
export function highlightCode(text) {
  return Prism.highlight(text ?? '', Prism.languages.js, 'js')
}
