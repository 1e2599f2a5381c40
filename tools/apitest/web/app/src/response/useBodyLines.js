import { shallowRef, watch } from 'vue'
import { jsonTextLines } from './textLines.js'

/**
 * The lines of a large body for the read-only text view, prepared without blocking the page; null while they are
 * being made or when the body is not large.
 * @param {() => unknown} body
 * @param {() => boolean} isLarge
 */
export function useBodyLines(body, isLarge) {
  const lines = shallowRef(null)
  let ticket = 0
  watch(
    [body, isLarge],
    async ([value, large]) => {
      const mine = ++ticket
      lines.value = null
      if (!large) return
      await new Promise((resolve) => setTimeout(resolve, 0)) // the note is drawn first
      if (mine !== ticket) return
      const made = typeof value === 'string' ? value.split('\n') : await jsonTextLines(value, { stillWanted: () => mine === ticket })
      if (mine === ticket) lines.value = made
    },
    { immediate: true },
  )
  return lines
}
