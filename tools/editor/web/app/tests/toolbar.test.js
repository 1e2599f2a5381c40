import { describe, expect, test, vi } from 'vitest'
import { editorToolbar, markSelection } from '../src/editor/toolbar.js'
import { CHART_SAMPLES } from '../src/editor/chartSamples.js'
import { dailyPictureAddress, playerAddress } from '../src/settings.js'

function recordingEditor(selection = '') {
  const calls = []
  return {
    calls,
    getSelection: () => selection,
    updateValue: (text) => calls.push(['updateValue', text]),
    insertValue: (text) => calls.push(['insertValue', text]),
  }
}

const nameOf = (item) => (typeof item === 'string' ? item : item.name)

describe('toolbar', () => {
  const editor = recordingEditor()
  const toolbar = editorToolbar(() => editor)
  const item = (name) => toolbar.find((entry) => nameOf(entry) === name)

  test('the items in their order', () => {
    expect(toolbar.map(nameOf).join(' ')).toBe(
      'undo redo | emoji headings bold italic strike link | list ordered-list check outdent indent | ' +
        '标注 quote line code inline-code insert-before insert-after | 数学公式 图表 | ' +
        '在线图片 在线视频 外部内容 table | outline both edit-mode | export',
    )
  })

  test.each([
    ['标注', '标注', 's'],
    ['数学公式', '数学公式', 'e'],
    ['图表', '图表', 'e'],
    ['在线图片', '插入在线图片', undefined],
    ['在线视频', '插入在线视频', 's'],
    ['外部内容', '插入外部内容(视频,音频,网页)', 's'],
  ])('%s: tip %s, position %s, an inline picture, no hot key', (name, tip, position) => {
    expect(item(name)).toMatchObject({ tip })
    expect(item(name).tipPosition).toBe(position)
    expect(item(name).icon).toMatch(/^<svg /)
    expect(item(name).hotkey).toBeUndefined()
  })

  test('"标注" wraps the selection in equals pairs; with nothing selected it inserts "===="', () => {
    const selected = recordingEditor('word')
    markSelection(selected)
    expect(selected.calls).toEqual([
      ['updateValue', ''],
      ['insertValue', '==word=='],
    ])
    const empty = recordingEditor('')
    markSelection(empty)
    expect(empty.calls.at(-1)).toEqual(['insertValue', '===='])
  })

  test('the math entries insert their exact texts', () => {
    const [inline, block] = item('数学公式').toolbar
    inline.click()
    block.click()
    expect(editor.calls.slice(-2)).toEqual([
      ['insertValue', '$$E=MC^2$$'],
      ['insertValue', '$ax^2+bx+c=0$'],
    ])
    expect([inline.icon, block.icon]).toEqual(['内联', '块'])
  })

  test('the three insert entries use the built-in addresses', () => {
    item('在线图片').click()
    item('在线视频').click()
    item('外部内容').click()
    const inserted = editor.calls.slice(-3).map(([, text]) => text)
    // each a block of its own
    for (const text of inserted) expect([text.slice(0, 2), text.slice(-2)]).toEqual(['\n\n', '\n\n'])
    const [picture, video, frame] = inserted.map((text) => text.trim())
    expect(picture).toBe(`![alt](${dailyPictureAddress()})`)
    expect(dailyPictureAddress()).toMatch(/^https:\/\/[^/]+\/api\/v1$/)
    expect(video).toMatch(/^<video src="https:[^"]+\.mp4" muted playsinline autoplay><\/video>$/)
    expect(frame).toContain(`src="${playerAddress()}"`)
    expect(playerAddress()).toMatch(/^https:\/\/[^/]+\/player\.html\?isOutside=true&aid=[^&]+&bvid=[^&]+&cid=[^&]+&p=1$/)
    expect(frame).toMatch(/^<iframe width="100%" height="500px" src="[^"]+" scrolling="no" border="0" frameborder="no" framespacing="0" allowfullscreen="true"><\/iframe>$/)
  })
})

describe('chart samples', () => {
  test('twelve entries, each a four-backtick fence of their language, closed', () => {
    expect(CHART_SAMPLES.map((sample) => sample.name)).toEqual([
      'echarts', 'mindmap', 'abc', 'flowChart', 'graph', 'sequence', 'gantt', 'class', 'state', 'pie', 'relationship', 'journey',
    ])
    for (const sample of CHART_SAMPLES) {
      const language = ['echarts', 'mindmap', 'abc'].includes(sample.name) ? sample.name : 'mermaid'
      expect(sample.text.startsWith('````' + language + '\n')).toBe(true)
      expect(sample.text.endsWith('\n````')).toBe(true)
      expect(sample.text.slice(4, -4)).not.toContain('```')
    }
  })

  test('the samples that are indented, and the ECharts option that parses', () => {
    const body = (name) => CHART_SAMPLES.find((sample) => sample.name === name).text.split('\n').slice(1, -1)
    for (const name of ['flowChart', 'sequence', 'gantt']) {
      expect(body(name).every((line) => line.startsWith(' '.repeat(28)))).toBe(true)
    }
    expect(body('flowChart')[0].trim()).toBe('flowchart TD')
    expect(body('graph').slice(2).every((line) => line.startsWith(' '.repeat(32)))).toBe(true)
    expect(body('class').at(-1)).toBe(' '.repeat(28))
    expect(body('pie')[0]).toBe('pie title 宠物统计')
    const option = JSON.parse(body('echarts').join('\n'))
    expect(option.title.text).toBe('最近 30 天')
    expect(option.xAxis[0].data).toHaveLength(31)
    expect(option.series.map((line) => [line.name, line.itemStyle.color])).toEqual([
      ['帖子', '#d23f31'],
      ['用户', '#f1e05a'],
      ['回帖', '#4285f4'],
    ])
  })
})
