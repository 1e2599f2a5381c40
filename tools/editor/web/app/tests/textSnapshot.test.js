// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { laterSnapshot, sameSnapshot, textSnapshot } from '../src/editor/textSnapshot.js'
import { deferred, makePage, row, settle } from './harness.js'

/**
 * A component on a real DOM, shaped like the Markdown component: its text is its editing area's characters, a
 * fill turns "* " list markers into "- " (so a filled text differs from the text read back), takes the area out
 * of the layout while it fills, and every conversion of markup to text (a read) is counted.
 */
function domComponent() {
  const root = document.createElement('div')
  const toolbar = document.createElement('div')
  const area = document.createElement('pre')
  const sourceArea = document.createElement('div')
  root.append(toolbar, area, sourceArea)
  const toText = (markup) => {
    component.reads++
    const element = document.createElement('pre')
    element.innerHTML = markup
    return element.textContent
  }
  const component = {
    vditor: {
      element: root,
      currentMode: 'wysiwyg',
      wysiwyg: { element: area },
      sv: { element: sourceArea },
      lute: { VditorDOM2Md: toText, VditorIRDOM2Md: toText },
    },
    reads: 0,
    get value() {
      return area.textContent
    },
    setValue: vi.fn((text) => {
      area.style.display = 'none'
      area.textContent = text.replace(/^\* /gm, '- ')
      setTimeout(() => (area.style.display = ''), 0)
    }),
    getValue() {
      component.reads++
      return area.textContent
    },
    insertValue: vi.fn((text) => area.append(text)),
    getSelection: () => '',
    updateValue: vi.fn(),
    type(text) {
      area.textContent = text
    },
  }
  return { component, root, toolbar, area, sourceArea }
}

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }))
afterEach(() => vi.useRealTimers())

describe('snapshots of the text of the component', () => {
  test.each([
    ['nothing', () => {}, true],
    ['a caret marker put in and taken out again, splitting a text', ({ area }) => {
      const marker = document.createElement('span')
      marker.className = 'vditor-wbr'
      area.firstChild.firstChild.splitText(2).before(marker)
      marker.remove()
    }, true],
    ['the display of the area itself', ({ area }) => (area.style.display = 'none'), true],
    ['the toolbar', ({ toolbar }) => toolbar.append('12 characters'), true],
    ['characters typed into the area', ({ area }) => area.firstChild.firstChild.appendData('x'), false],
    ['an attribute inside the area', ({ area }) => area.firstElementChild.setAttribute('checked', ''), false],
    ['another mode with the same characters', ({ component, sourceArea, area }) => {
      sourceArea.textContent = area.innerHTML
      component.vditor.currentMode = 'sv'
    }, false],
  ])('%s', (_, change, same) => {
    const parts = domComponent()
    parts.area.innerHTML = '<i>text</i>'
    const before = textSnapshot(parts.component)
    change(parts)
    expect(sameSnapshot(before, textSnapshot(parts.component))).toBe(same)
  })

  test.each([
    ['its preview rendered (highlighted) after the fill', (block) => {
      const preview = block.querySelector('.vditor-wysiwyg__preview')
      preview.querySelector('code').innerHTML = '<span class="hljs-keyword">const</span> a'
      preview.setAttribute('data-render', '1')
    }, true],
    ['its source edited', (block) => block.querySelector('.vditor-wysiwyg__pre code').append('x'), false],
  ])('a code block with %s', (_, change, same) => {
    const parts = domComponent()
    parts.area.innerHTML =
      '<div class="vditor-wysiwyg__block" data-type="code-block"><pre class="vditor-wysiwyg__pre"><code>const a</code></pre>' +
      '<pre class="vditor-wysiwyg__preview" data-render="2"><code>const a</code></pre></div>'
    const before = textSnapshot(parts.component)
    change(parts.area.firstChild)
    expect(sameSnapshot(before, textSnapshot(parts.component))).toBe(same)
  })

  test('the markup without previews is the area\'s own serialisation with the previews taken out', () => {
    const block = (source) =>
      `<div class="vditor-wysiwyg__block" data-type="code-block"><pre class="vditor-wysiwyg__pre" style="display:none">` +
      `<code>${source}</code></pre><pre class="vditor-wysiwyg__preview" data-render="2"><code>${source}</code></pre></div>`
    const parts = domComponent()
    parts.area.innerHTML =
      `<p data-block="0">a &amp; b &lt;c&gt;\u00a0d</p>${block('x &lt; 1')}\n<!-- a note -->text &amp; more` +
      `<ul><li>${block('nested')}</li></ul><pre class="vditor-wysiwyg__preview"><code>alone</code></pre>${block('')}`
    const copy = parts.area.cloneNode(true)
    for (const preview of copy.querySelectorAll('.vditor-wysiwyg__preview')) preview.remove()
    expect(textSnapshot(parts.component).content).toBe(copy.innerHTML)
    expect(parts.area.querySelectorAll('.vditor-wysiwyg__preview')).toHaveLength(4) // the area itself keeps them
  })

  test('a later snapshot holds the area as it is when taken or first read, and then keeps it', () => {
    const parts = domComponent()
    parts.area.innerHTML = '<p>filled</p>'
    const later = laterSnapshot(parts.component)
    parts.area.firstChild.append(' and shown')
    later.take()
    parts.area.firstChild.append(', then typed')
    expect(later.content).toBe('<p>filled and shown</p>')
    expect(sameSnapshot(later, textSnapshot(parts.component))).toBe(false)
    expect(laterSnapshot({ vditor: { currentMode: 'wysiwyg', wysiwyg: {} } })).toBe(null)
  })

  test('a component without an editing area has none, and none is the same as nothing', () => {
    expect(textSnapshot({ vditor: { currentMode: 'wysiwyg', wysiwyg: {} } })).toBe(null)
    expect(textSnapshot({})).toBe(null)
    expect(sameSnapshot(null, null)).toBe(false)
  })
})

const A = '/home/user/a.md'
const B = '/home/user/b.md'

async function watchedPage() {
  const { component } = domComponent()
  const page = makePage({
    files: { [A]: '* item of a\n', [B]: 'text of b\n' },
    stored: [row('a', A), row('b', B)],
    editor: component,
  })
  page.list.loadStoredList()
  await settle()
  return page
}

describe('the file list reads the component only when it changed', () => {
  test('opening a row reads nothing; an untouched row whose text the fill rewrote stays clean', async () => {
    const page = await watchedPage()
    expect(page.editor.value).toBe('- item of a\n')
    expect(page.editor.reads).toBe(0)
    await page.list.openFileEntry('b')
    expect(page.editor.reads).toBe(0)
    expect(page.list.fileList.value[0].NeedSave).toBeUndefined()
    expect(page.storage.getItem('a')).toBe(null)
  })

  test('an edit undone before leaving leaves the row clean: the filled text is converted from its snapshot', async () => {
    const page = await watchedPage()
    page.editor.type('typed, then undone')
    page.editor.vditor.wysiwyg.element.innerHTML = '<span>- item of a\n</span>' // the filled text, other markup
    await page.list.openFileEntry('b')
    expect(page.list.fileList.value[0].NeedSave).toBeUndefined()
    expect(page.storage.getItem('a')).toBe(null)
    expect(page.editor.reads).toBe(2) // the text now, and the filled text from its snapshot
  })

  test('an edit is kept as a draft when the filled text cannot be converted', async () => {
    const page = await watchedPage()
    page.editor.vditor.lute.VditorDOM2Md = () => {
      throw new Error('not ready')
    }
    page.editor.getValue = () => page.editor.value
    page.editor.type('typed into a')
    await page.list.openFileEntry('b')
    expect(page.storage.getItem('a')).toBe('typed into a')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
  })

  test('an edit not yet reported when another row opens is kept as the draft of its own row', async () => {
    const page = await watchedPage()
    page.editor.type('typed into a')
    await page.list.openFileEntry('b')
    expect(page.storage.getItem('a')).toBe('typed into a')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.storage.getItem('b')).toBe(null)
  })

  test('a report is taken as it stands unless the user typed after it', async () => {
    const page = await watchedPage()
    page.editor.type('edited a')
    let reads = page.editor.reads
    const first = page.list.trackChanges('edited a')
    // right after reporting, the component marks the caret for its undo history and takes the mark out again
    const area = page.editor.vditor.wysiwyg.element
    const marker = document.createElement('span')
    area.firstChild.splitText(3).before(marker)
    marker.remove()
    await first
    expect(page.editor.reads).toBe(reads)
    expect(page.storage.getItem('a')).toBe('edited a')

    page.editor.type('edited a again')
    const report = page.list.trackChanges('edited a again')
    page.editor.type('edited a again, and more') // while the report is hashed
    await report
    expect(page.storage.getItem('a')).toBe('edited a again, and more')
    // the newer typing was seen, so opening another row has nothing left to read or record
    reads = page.editor.reads
    await page.list.openFileEntry('b')
    expect(page.editor.reads).toBe(reads)
    expect(page.storage.getItem('a')).toBe('edited a again, and more')
  })

  test('Ctrl+S writes the reported text without reading it again; typing during the write stays unsaved', async () => {
    const page = await watchedPage()
    page.editor.type('saved a')
    await page.list.trackChanges('saved a')
    const reads = page.editor.reads
    await page.list.saveCurrentFile()
    expect(page.editor.reads).toBe(reads)
    expect(page.native.table.get(A)).toBe('saved a')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)

    page.editor.type('saved a, then more')
    await page.list.trackChanges('saved a, then more')
    const write = page.native.hold('write', A)
    const saving = page.list.saveCurrentFile()
    page.editor.type('saved a, then more, typed while writing')
    write.resolve()
    await saving
    expect(page.native.table.get(A)).toBe('saved a, then more')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.storage.getItem('a')).toBe('saved a, then more, typed while writing')
  })
})

/**
 * The page with a component whose snapshots are converted by a worker: each conversion waits in `answers` until
 * the test lets it answer (`answer(index)`, by default with the snapshot's text; `fail(index)`).
 */
async function pageWithWorker() {
  const page = await watchedPage()
  const answers = []
  page.editor.snapshotMarkdown = (snapshot) => {
    const wait = deferred()
    answers.push({ snapshot, wait })
    return wait.promise
  }
  const textOf = (markup) => {
    const element = document.createElement('pre')
    element.innerHTML = markup
    return element.textContent
  }
  page.answer = async (index, text = textOf(answers[index].snapshot.content)) => {
    answers[index].wait.resolve(text)
    await settle()
  }
  page.answers = answers
  return page
}

describe('a report whose text is converted in a worker', () => {
  test('records the snapshot\'s text without converting on the page; typing after the report waits for its own', async () => {
    const page = await pageWithWorker()
    page.editor.type('edited a')
    const reads = page.editor.reads
    const report = page.list.reportEdit()
    page.editor.type('edited a, typed on')
    await page.answer(0)
    await report
    expect(page.editor.reads).toBe(reads)
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
    expect(page.storage.getItem('a')).toBe('edited a')
    // leaving the row records the newer typing
    await page.list.openFileEntry('b')
    expect(page.storage.getItem('a')).toBe('edited a, typed on')
  })

  test('an answer that comes after another row opened touches neither row', async () => {
    const page = await pageWithWorker()
    page.editor.type('late a')
    const report = page.list.reportEdit()
    await page.list.openFileEntry('b')
    await page.answer(0)
    await report
    expect(page.storage.getItem('a')).toBe('late a')
    expect(page.list.fileList.value[1].NeedSave).toBeUndefined()
    expect(page.storage.getItem('b')).toBe(null)
    expect(page.list.shownFileId()).toBe('b')
  })

  test('pauses while a report is converted make one report of the text once it is done; a save in between stands', async () => {
    const page = await pageWithWorker()
    page.editor.type('first')
    const first = page.list.reportEdit()
    page.editor.type('second')
    const second = page.list.reportEdit()
    page.editor.type('third')
    const third = page.list.reportEdit()
    await settle()
    expect(page.answers).toHaveLength(1) // one conversion at a time
    await page.answer(0)
    await first
    expect(page.answers).toHaveLength(2)
    await page.answer(1)
    await Promise.all([second, third])
    expect(page.answers).toHaveLength(2)
    expect(page.storage.getItem('a')).toBe('third')

    // a save while a report is converted: its answer neither brings the dot back nor writes an older draft
    page.editor.type('fourth')
    const fourth = page.list.reportEdit()
    await page.list.saveCurrentFile()
    expect(page.native.table.get(A)).toBe('fourth')
    await page.answer(2)
    await fourth
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)
  })

  test.each([
    ['no worker', (page) => delete page.editor.snapshotMarkdown],
    ['a worker that cannot', (page) => (page.editor.snapshotMarkdown = async () => null)],
    ['a worker that fails', (page) => (page.editor.snapshotMarkdown = async () => Promise.reject(new Error('gone')))],
  ])('%s: the page converts the snapshot taken at the report', async (_, withWorker) => {
    const page = await pageWithWorker()
    withWorker(page)
    page.editor.type('edited a')
    const reads = page.editor.reads
    const report = page.list.reportEdit()
    page.editor.type('edited a, typed on')
    await report
    expect(page.editor.reads).toBe(reads + 1)
    expect(page.storage.getItem('a')).toBe('edited a')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
  })

  test('a snapshot that converts neither in the worker nor on the page: the component\'s own read is recorded', async () => {
    const page = await pageWithWorker()
    page.editor.snapshotMarkdown = async () => null
    page.editor.vditor.lute.VditorDOM2Md = () => {
      throw new Error('cannot convert')
    }
    page.editor.type('edited a')
    await page.list.reportEdit()
    expect(page.storage.getItem('a')).toBe('edited a')
    expect(page.list.fileList.value[0].NeedSave).toBe(true)
  })

  test('Ctrl+S right after typing saves the typed text, on a clean row and while a report waits', async () => {
    const page = await pageWithWorker()
    page.editor.type('typed a')
    await page.list.saveCurrentFile()
    expect(page.native.table.get(A)).toBe('typed a')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)

    page.editor.type('typed a again')
    const report = page.list.reportEdit()
    page.editor.type('typed a again, and on')
    await page.list.saveCurrentFile()
    await page.answer(0)
    await report
    expect(page.native.table.get(A)).toBe('typed a again, and on')
    expect(page.list.fileList.value[0].NeedSave).toBe(false)
    expect(page.storage.getItem('a')).toBe(null)
  })
})
