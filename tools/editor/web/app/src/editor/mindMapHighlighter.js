/**
 * The mind-map renderer that the component loads (markmap, from "/dist/js/markmap/") carries its own code
 * highlighter, which rewrites every code block of the page that names a language at the first frame after its
 * script ran: a drawn chemistry block becomes the text of its drawing, and highlighted code blocks lose their
 * colours and line numbers. The highlighter is told to wait for calls as soon as a script that brought it has run
 * (its load event comes in the same task, before that frame); the mind maps still call it for their own code.
 * The editor's module does this when it loads, before either page creates the component.
 */
export function keepMindMapHighlighterManual(page = globalThis.document, scope = globalThis) {
  page.addEventListener(
    'load',
    (event) => {
      if (event.target?.tagName === 'SCRIPT' && scope.Prism) scope.Prism.manual = true
    },
    true,
  )
}
