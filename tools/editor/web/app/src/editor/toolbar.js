import { CHART_SAMPLES } from './chartSamples.js'
import { insertBlock } from './insertions.js'
import { dailyPictureAddress, playerAddress, sampleVideoAddress } from '../settings.js'

// The six toolbar entries the editor adds to the component's own, and the toolbar's order.

const GREY = '#515151'

function svg(viewBox, fill, paths) {
  return `<svg viewBox="${viewBox}" xmlns="http://www.w3.org/2000/svg"><g fill="${fill}">${paths}</g></svg>`
}

export const ICONS = Object.freeze({
  // a bookmark ribbon with a bar
  mark: svg(
    '0 0 1024 1024',
    GREY,
    '<path d="M256 96h512a32 32 0 0 1 32 32v800l-288-176-288 176V128a32 32 0 0 1 32-32zm32 64v652l224-137 224 137V160H288z"/>' +
      '<path d="M352 320h320v64H352z"/>',
  ),
  // a sigma sign
  math: svg('0 0 1024 1024', GREY, '<path d="M192 128h640v160h-64v-96H326l262 320-262 320h442v-96h64v160H192v-64l294-320-294-320z"/>'),
  // a bar chart with a rising arrow
  chart: svg(
    '0 0 1024 1024',
    GREY,
    '<path d="M128 864h800v64H128z"/><path d="M192 608h96v224h-96zM416 480h96v352h-96zM640 544h96v288h-96z"/>' +
      '<path d="M160 448l224-192 160 128 224-224-48-48h176v176l-48-48-304 304-160-128-176 152z"/>',
  ),
  // a landscape picture
  picture: svg(
    '0 0 1229 1024',
    GREY,
    '<path d="M128 96h973a64 64 0 0 1 64 64v704a64 64 0 0 1-64 64H128a64 64 0 0 1-64-64V160a64 64 0 0 1 64-64zm0 64v560l256-256 192 192 160-160 365 365V160H128z"/>' +
      '<path d="M864 384a96 96 0 1 0 0-192 96 96 0 0 0 0 192z"/>',
  ),
  // a clapperboard with a play sign
  video: svg(
    '0 0 1024 1024',
    '#2A2A2A',
    '<path d="M96 320h832v544a64 64 0 0 1-64 64H160a64 64 0 0 1-64-64V320zm64 64v480h704V384H160z"/>' +
      '<path d="M96 160a64 64 0 0 1 64-64h704a64 64 0 0 1 64 64v128H96V160zm160 0l-64 96h96l64-96h-96zm224 0l-64 96h96l64-96h-96zm224 0l-64 96h96l64-96h-96z"/>' +
      '<path d="M416 480l256 144-256 144z"/>',
  ),
  // a browser window
  frame: svg(
    '0 0 1060 1024',
    GREY,
    '<path d="M128 96h804a64 64 0 0 1 64 64v704a64 64 0 0 1-64 64H128a64 64 0 0 1-64-64V160a64 64 0 0 1 64-64zm0 224v544h804V320H128z"/>' +
      '<path d="M176 176h64v64h-64zM288 176h64v64h-64zM400 176h64v64h-64z"/>',
  ),
})

/**
 * "标注": the selection comes back between two pairs of equals signs (shown highlighted); with nothing selected
 * the pairs alone are inserted.
 */
export function markSelection(editor) {
  const selected = editor.getSelection()
  editor.updateValue('')
  editor.insertValue('==' + selected + '==')
}

/** An entry that inserts a block of its own (see insertions.js). */
function inserting(text) {
  return (editor) => insertBlock(editor, text)
}

/** An entry that inserts its text right at the caret, inside the line. */
function insertingInline(text) {
  return (editor) => editor.insertValue(text)
}

/** The fixed texts of the three single insert entries. */
export function onlinePictureText() {
  return '![alt](' + dailyPictureAddress() + ')'
}

export function onlineVideoText() {
  return `<video src="${sampleVideoAddress}" muted playsinline autoplay></video>`
}

export function externalContentText() {
  return (
    `<iframe width="100%" height="500px" src="${playerAddress()}" scrolling="no" border="0" frameborder="no" ` +
    'framespacing="0" allowfullscreen="true"></iframe>'
  )
}

/**
 * The six added entries as the component takes them. Their actions get the component instance.
 * @param {() => object} getEditor
 */
export function addedToolbarItems(getEditor) {
  const act = (action) => () => action(getEditor())
  const submenuEntry = (name, label, insert) => ({ name, icon: label, click: act(insert) })
  return {
    mark: { name: '标注', tip: '标注', tipPosition: 's', icon: ICONS.mark, click: act(markSelection) },
    math: {
      name: '数学公式',
      tip: '数学公式',
      tipPosition: 'e',
      icon: ICONS.math,
      toolbar: [
        submenuEntry('内联', '内联', insertingInline('$$E=MC^2$$')),
        submenuEntry('块', '块', insertingInline('$ax^2+bx+c=0$')),
      ],
    },
    chart: {
      name: '图表',
      tip: '图表',
      tipPosition: 'e',
      icon: ICONS.chart,
      toolbar: CHART_SAMPLES.map((sample) => submenuEntry(sample.name, sample.label, inserting(sample.text))),
    },
    picture: { name: '在线图片', tip: '插入在线图片', icon: ICONS.picture, click: act(inserting(onlinePictureText())) },
    video: {
      name: '在线视频',
      tip: '插入在线视频',
      tipPosition: 's',
      icon: ICONS.video,
      click: act(inserting(onlineVideoText())),
    },
    external: {
      name: '外部内容',
      tip: '插入外部内容(视频,音频,网页)',
      tipPosition: 's',
      icon: ICONS.frame,
      click: act(inserting(externalContentText())),
    },
  }
}

/** The toolbar, in order: the component's own items by name and the added entries. */
export function editorToolbar(getEditor) {
  const added = addedToolbarItems(getEditor)
  return [
    'undo', 'redo', '|',
    'emoji', 'headings', 'bold', 'italic', 'strike', 'link', '|',
    'list', 'ordered-list', 'check', 'outdent', 'indent', '|',
    added.mark, 'quote', 'line', 'code', 'inline-code', 'insert-before', 'insert-after', '|',
    added.math, added.chart, '|',
    added.picture, added.video, added.external, 'table', '|',
    'outline', 'both', 'edit-mode', '|',
    'export',
  ]
}

/** The content theme, from the program's own files like the component's other style sheets. */
export const CONTENT_THEME = { current: 'light', path: '/dist/css/content-theme' }

/**
 * The options the editor creates the component with.
 * @param {object} callbacks
 * @param {() => object} callbacks.getEditor
 * @param {() => void} callbacks.after  the component is ready
 * @param {(text: string) => void} callbacks.input the text after the user's edits
 * @param {() => void} [callbacks.inputPaused] the component's report after the user paused, in place of `input`
 *   there: the page reads the text itself
 */
export function editorOptions({ getEditor, after, input, inputPaused }) {
  return {
    height: '100%',
    placeholder: '此处为文章内容……',
    icon: 'material',
    mode: 'wysiwyg',
    toolbarConfig: { pin: true },
    cache: { enable: false, id: 'larkspurEditorLoca' },
    counter: { enable: true, type: 'text' },
    preview: {
      hljs: { lineNumber: true, style: 'stackoverflow-dark', defaultLang: 'javascript' },
      // the component's own HTML sanitising stays on: markup in a document never runs script in the page
      markdown: { fixTermTypo: true, toc: true, listStyle: true, mark: true, sanitize: true },
      theme: CONTENT_THEME,
    },
    outline: { enable: false, position: 'right' },
    link: { isOpen: true },
    image: { isPreview: true },
    toolbar: editorToolbar(getEditor),
    // the component's scripts come from the program's own "/dist/" files
    cdn: '',
    after,
    input,
    ...(inputPaused ? { inputPaused } : {}),
  }
}
