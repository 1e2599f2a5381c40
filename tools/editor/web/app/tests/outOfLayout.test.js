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
