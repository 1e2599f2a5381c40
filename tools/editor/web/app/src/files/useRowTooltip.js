import { ref } from 'vue'

/** How long the pointer rests on a row before its path shows. */
export const ROW_TOOLTIP_DELAY_MS = 600

/**
 * A row's full path, shown by the page beside the pointer once it rests on the row. The webview's own tooltip (a
 * `title`) cannot be taken back once the pointer has stopped on the row: a row menu opened there would show it on
 * top. This one never shows while the menu is open, and goes as the menu opens or the pointer presses.
 * @param {object} deps
 * @param {() => boolean} deps.menuShown
 * @param {(fn: Function, ms: number) => unknown} [deps.setTimer]
 * @param {(timer: unknown) => void} [deps.clearTimer]
 */
export function useRowTooltip({ menuShown, setTimer = (fn, ms) => setTimeout(fn, ms), clearTimer = (timer) => clearTimeout(timer) }) {
  const tooltipText = ref(null)
  const tooltipX = ref(0)
  const tooltipY = ref(0)
  let pending = null

  function hideTooltip() {
    if (pending !== null) clearTimer(pending)
    pending = null
    tooltipText.value = null
  }

  /** The pointer moved over a row: its path shows once the pointer rests there (an event's client position). */
  function pointerOnRow(row, event) {
    if (tooltipText.value === row.FilePath) return // shown already: it stays while the pointer moves on the row
    hideTooltip()
    if (menuShown()) return
    const x = event?.clientX ?? 0
    const y = event?.clientY ?? 0
    pending = setTimer(() => {
      pending = null
      if (menuShown()) return
      tooltipX.value = x
      tooltipY.value = y
      tooltipText.value = row.FilePath
    }, ROW_TOOLTIP_DELAY_MS)
  }

  return { tooltipText, tooltipX, tooltipY, pointerOnRow, hideTooltip }
}
