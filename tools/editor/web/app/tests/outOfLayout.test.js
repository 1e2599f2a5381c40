// @vitest-environment jsdom
import { afterEach, expect, test, vi } from 'vitest'
import { outOfLayout } from '../src/editor/outOfLayout.js'

afterEach(() => vi.useRealTimers())

test('the area is out of the layout while it is filled and comes back once every overlapping fill is done', () => {
  vi.useFakeTimers()
  const area = document.createElement('pre')
  area.style.display = 'block'
  const seen = []
  expect(outOfLayout(area, () => seen.push(area.style.display) && 'first')).toBe('first')
  // a second fill before the first one's area came back (an empty text, then the document)
  outOfLayout(area, () => seen.push(area.style.display))
  expect(seen).toEqual(['none', 'none'])
  vi.runAllTimers()
  expect(area.style.display).toBe('block')
})

test('a fill that throws still brings the area back', () => {
  vi.useFakeTimers()
  const area = document.createElement('pre')
  expect(() =>
    outOfLayout(area, () => {
      throw new Error('not ready')
    }),
  ).toThrow('not ready')
  vi.runAllTimers()
  expect(area.style.display).toBe('')
})

test('work waiting for the show runs in the task that brings the area back, after it is back; at once when none is out', async () => {
  vi.useFakeTimers()
  const { whenShown } = await import('../src/editor/outOfLayout.js')
  const area = document.createElement('pre')
  area.style.display = 'block'
  const seen = []
  whenShown(() => seen.push('nothing out'))
  outOfLayout(area, () => {
    whenShown(() => seen.push(`first: ${area.style.display}`))
    whenShown(() => {
      throw new Error('broken preview')
    })
    whenShown(() => seen.push(`third: ${area.style.display}`))
  })
  expect(seen).toEqual(['nothing out'])
  vi.advanceTimersToNextTimer() // the task that brings the area back
  expect(seen).toEqual(['nothing out', 'first: block', 'third: block'])
  expect(() => vi.runAllTimers()).toThrow('broken preview') // reported, not swallowed
})
