// @vitest-environment jsdom
import { describe, expect, test } from 'vitest'
import { previewRendering } from '../src/editor/previewRendering.js'

/** Previews waiting to be rendered, in the document, and a scheduler whose tasks and clock the test drives. */
function setUp({ count = 5, first = 2, sliceMs = 10, costMs = 4, whenShown } = {}) {
  let clock = 0
  const tasks = []
  const rendered = []
  const previews = Array.from({ length: count }, (_, index) => {
    const preview = document.createElement('div')
    preview.setAttribute('data-render', '2')
    preview.dataset.index = String(index)
    document.body.append(preview)
    return preview
  })
  const render = (preview) => {
    clock += costMs
    rendered.push(Number(preview.dataset.index))
    preview.setAttribute('data-render', '1')
  }
  const queue = (task) => tasks.push(task)
  const scheduler = previewRendering({ first, sliceMs, start: queue, later: queue, whenShown, now: () => clock })
  const runTask = () => tasks.shift()()
  return { scheduler, previews, render, rendered, tasks, runTask }
}

describe('rendering the previews of a fill', () => {
  test('the first at once, the rest in later tasks of about a slice each, then the fill is done', () => {
    const { scheduler, previews, render, rendered, tasks, runTask } = setUp({ count: 7 })
    const done = []
    scheduler.render(previews, render)
    scheduler.whenRendered(() => done.push(rendered.length))
    expect(rendered).toEqual([0, 1])
    runTask() // 4 + 4 + 4 ms: the third block ends the 10 ms slice
    expect(rendered).toEqual([0, 1, 2, 3, 4])
    expect(done).toEqual([])
    runTask()
    expect(rendered).toEqual([0, 1, 2, 3, 4, 5, 6])
    expect(done).toEqual([7])
    expect(tasks).toEqual([])
  })

  test('a slice renders one block even when it starts late, and a fill without waiting blocks is done at once', () => {
    const { scheduler, previews, render, rendered, runTask } = setUp({ count: 4, sliceMs: 0 })
    scheduler.render(previews, render)
    runTask()
    expect(rendered).toEqual([0, 1, 2])
    const done = []
    scheduler.render(previews.slice(0, 1), render)
    scheduler.whenRendered(() => done.push('done'))
    expect(done).toEqual(['done'])
  })

  test('the blocks of each task are rendered together, and the fill is done once they are', () => {
    const { scheduler, previews, render, rendered, runTask } = setUp({ count: 7 })
    const tasks = [] // the blocks rendered within each call of `together`
    let inside = null
    const together = (work) => {
      inside = []
      work()
      tasks.push(inside)
      inside = null
    }
    const renderInside = (preview) => {
      render(preview)
      inside?.push(rendered.at(-1))
    }
    const done = []
    scheduler.render(previews, renderInside, together)
    scheduler.whenRendered(() => done.push(inside))
    runTask()
    scheduler.finishNow()
    expect(tasks).toEqual([[0, 1], [2, 3, 4], [5, 6]])
    expect(done).toEqual([null])
  })

  test('a change of the text renders what waits at once; a newer fill drops what an older one left', () => {
    const { scheduler, previews, render, rendered, tasks, runTask } = setUp({ count: 6 })
    scheduler.render(previews.slice(0, 4), render)
    const done = []
    scheduler.whenRendered(() => done.push('older'))
    scheduler.render(previews.slice(4), render)
    expect(rendered).toEqual([0, 1, 4, 5])
    runTask() // the older fill's task: nothing left for it
    expect(rendered).toEqual([0, 1, 4, 5])
    expect(done).toEqual([])

    scheduler.render(previews.slice(0, 4).reverse(), render) // previews 3 and 2 render, 1 and 0 wait
    previews[1].remove() // gone from the document
    previews[0].setAttribute('data-render', '1') // rendered meanwhile by the component
    scheduler.finishNow()
    expect(rendered).toEqual([0, 1, 4, 5, 3, 2])
    expect(scheduler.waiting).toBe(false)
    tasks.splice(0).forEach((task) => task()) // the fill's queued task finds nothing left
    expect(rendered).toEqual([0, 1, 4, 5, 3, 2])
  })

  test('with the document out of the layout, the first blocks wait for the show; an edit or a newer fill before it takes over', () => {
    const shows = []
    const whenShown = (work) => shows.push(work)
    const { scheduler, previews, render, rendered, tasks, runTask } = setUp({ count: 5, whenShown })
    const done = []
    scheduler.render(previews, render)
    scheduler.whenRendered(() => done.push('done'))
    expect(rendered).toEqual([])
    expect(tasks).toEqual([]) // the slices start once the first blocks are in
    shows.shift()()
    expect(rendered).toEqual([0, 1])
    runTask()
    expect(rendered).toEqual([0, 1, 2, 3, 4])
    expect(done).toEqual(['done'])

    // an edit before the show renders everything; the show then finds nothing left
    previews.forEach((preview) => preview.setAttribute('data-render', '2'))
    scheduler.render(previews.slice(0, 3), render)
    scheduler.finishNow()
    shows.shift()()
    expect(rendered.slice(5)).toEqual([0, 1, 2])
    expect(tasks).toEqual([])

    // a newer fill before the show: only its own blocks render
    previews.forEach((preview) => preview.setAttribute('data-render', '2'))
    scheduler.render(previews.slice(0, 2), render)
    scheduler.render(previews.slice(3), render)
    shows.splice(0).forEach((show) => show())
    expect(rendered.slice(8)).toEqual([3, 4])
  })
})
