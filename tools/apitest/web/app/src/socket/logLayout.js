// Where the entries of the WebSocket log lie, so that the log draws only the entries in sight: each entry's
// height is measured once it has been drawn, and estimated from its line count until then.

/** Pixels between two entries. */
export const ENTRY_GAP = 10
const HEAD_HEIGHT = 35 // the card's padding and its header line
const MESSAGE_LINE = 18.6
const MESSAGE_MAX = 220
const MESSAGE_MARGIN = 6

/** The height a log entry is expected to take before it is measured (its gap included). */
export function estimatedEntryHeight(message) {
  if (message === '') return HEAD_HEIGHT + ENTRY_GAP
  let lines = 1
  for (let at = message.indexOf('\n'); at >= 0 && lines * MESSAGE_LINE < MESSAGE_MAX; at = message.indexOf('\n', at + 1)) lines++
  return HEAD_HEIGHT + MESSAGE_MARGIN + Math.min(MESSAGE_MAX, lines * MESSAGE_LINE) + ENTRY_GAP
}

/**
 * The log's layout: the heights of its entries and their tops, kept up to date as entries come and are measured.
 * Finding the entries in sight takes a binary search; the tops after a changed height are worked out again only
 * when next asked for.
 */
export function logLayout() {
  let heights = new Float64Array(1024)
  let tops = new Float64Array(1025) // tops[i]: where entry i begins; tops[count]: the whole height
  let count = 0
  let validTops = 0 // tops[0..validTops] are right

  function grow(needed) {
    if (needed <= heights.length) return
    const size = Math.max(needed, heights.length * 2)
    const moreHeights = new Float64Array(size)
    moreHeights.set(heights.subarray(0, count))
    heights = moreHeights
    const moreTops = new Float64Array(size + 1)
    moreTops.set(tops.subarray(0, validTops + 1))
    tops = moreTops
  }

  function topsUpTo(index) {
    for (; validTops < index; validTops++) tops[validTops + 1] = tops[validTops] + heights[validTops]
  }

  return {
    get count() {
      return count
    },
    /** Adds the entries of these messages at the end. */
    append(messages) {
      grow(count + messages.length)
      for (const message of messages) heights[count++] = estimatedEntryHeight(message)
    },
    clear() {
      count = 0
      validTops = 0
    },
    /** Records the measured height of entry `index`; true when it differed from what was assumed. */
    measure(index, height) {
      if (index >= count || Math.abs(heights[index] - height) < 0.5) return false
      heights[index] = height
      if (validTops > index) validTops = index
      return true
    },
    top(index) {
      topsUpTo(index)
      return tops[index]
    },
    totalHeight() {
      topsUpTo(count)
      return tops[count]
    },
    /** The entries that meet the band [from, from + height): { first, end } (end excluded). */
    inSight(from, height) {
      topsUpTo(count)
      let low = 0
      let high = count
      while (low < high) {
        const middle = (low + high) >> 1
        if (tops[middle + 1] <= from) low = middle + 1
        else high = middle
      }
      let end = low
      while (end < count && tops[end] < from + height) end++
      return { first: low, end }
    },
  }
}
