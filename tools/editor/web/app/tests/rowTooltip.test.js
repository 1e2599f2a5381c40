import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { ROW_TOOLTIP_DELAY_MS, useRowTooltip } from '../src/files/useRowTooltip.js'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const row = { FilePath: '/home/user/Downloads/a.md' }
const at = { clientX: 30, clientY: 40 }

test("a row's path shows once the pointer rests on it, and goes as a press or the menu comes", () => {
  let menu = false
  const tooltip = useRowTooltip({ menuShown: () => menu })
  tooltip.pointerOnRow(row, at)
  vi.advanceTimersByTime(ROW_TOOLTIP_DELAY_MS - 1)
  expect(tooltip.tooltipText.value).toBe(null)
  vi.advanceTimersByTime(1)
  expect([tooltip.tooltipText.value, tooltip.tooltipX.value, tooltip.tooltipY.value]).toEqual([row.FilePath, 30, 40])
  tooltip.hideTooltip()
  expect(tooltip.tooltipText.value).toBe(null)

  // a right-click as the pointer arrives: the menu opens before the delay ends, and the pointer rests there
  tooltip.pointerOnRow(row, at)
  menu = true
  tooltip.hideTooltip()
  tooltip.pointerOnRow(row, at)
  vi.advanceTimersByTime(10 * ROW_TOOLTIP_DELAY_MS)
  expect(tooltip.tooltipText.value).toBe(null)
})
