import { describe, expect, it } from 'vitest'
import { ENTRY_GAP, estimatedEntryHeight, logLayout } from '../src/socket/logLayout.js'

describe('the WebSocket log layout', () => {
  it('finds the entries in sight among 100,000, before and after measuring', () => {
    const layout = logLayout()
    layout.append(Array.from({ length: 100_000 }, () => ''))
    const each = estimatedEntryHeight('')
    expect(layout.totalHeight()).toBe(100_000 * each)
    expect(layout.inSight(each * 500 + 1, each * 3)).toEqual({ first: 500, end: 504 })
    expect(layout.measure(10, 100)).toBe(true)
    expect(layout.measure(10, 100)).toBe(false)
    expect(layout.top(11)).toBe(10 * each + 100)
    expect(layout.totalHeight()).toBe(99_999 * each + 100)
    expect(layout.inSight(layout.top(11), 1)).toEqual({ first: 11, end: 12 })
    expect(layout.inSight(layout.totalHeight() - 1, 500)).toEqual({ first: 99_999, end: 100_000 })
  })

  it('estimates a message by its lines, up to the box that scrolls', () => {
    expect(estimatedEntryHeight('a\nb') - estimatedEntryHeight('a')).toBeCloseTo(18.6)
    expect(estimatedEntryHeight('x\n'.repeat(10_000))).toBe(estimatedEntryHeight('x\n'.repeat(100)))
    expect(estimatedEntryHeight('')).toBeLessThan(estimatedEntryHeight('a'))
    expect(estimatedEntryHeight('') > ENTRY_GAP).toBe(true)
  })

  it('starts again empty after clearing', () => {
    const layout = logLayout()
    layout.append(['a', 'b'])
    layout.clear()
    layout.append(['c'])
    expect([layout.count, layout.totalHeight()]).toEqual([1, estimatedEntryHeight('c')])
  })
})
