import { markRaw, shallowRef, watch } from 'vue'
import { displayText } from './responseView.js'
import { rowsOfText } from './textRows.js'

/**
 * The rows of a large body for the read-only text view: taken as they are when the body came prepared with its
 * rows, else made without blocking the page; null while they are being made or when the body is not large.
 * @param {() => unknown} body
 * @param {() => { body: string, rows: object } | null} prepared a body text with its rows, made elsewhere
 * @param {() => boolean} isLarge
 */
export function useBodyRows(body, prepared, isLarge) {
  const rows = shallowRef(null)
  let ticket = 0
  watch(
    [body, prepared, isLarge],
    async ([value, ready, large]) => {
      const mine = ++ticket
      rows.value = null
      if (!large) return
      if (ready && ready.body === value) {
        rows.value = markRaw(rowsOfText(value, ready.rows))
        return
      }
      await new Promise((resolve) => setTimeout(resolve, 0)) // the note is drawn first
      if (mine !== ticket) return
      rows.value = markRaw(rowsOfText(displayText(value)))
    },
    { immediate: true },
  )
  return rows
}
