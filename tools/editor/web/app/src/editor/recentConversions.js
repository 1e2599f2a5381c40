/**
 * The markup of the documents converted last, so that a document opened again unchanged (a user going back to a
 * row) is not converted again: the conversion is the longest step of opening a large document. Each markup is
 * kept with what the converter's settings made of a sample at the time (`settings`), and is used only while they
 * still make the same.
 *
 * @param {object} [options]
 * @param {number} [options.count] how many documents are kept
 * @param {number} [options.characters] how many characters of markup are kept in all; the oldest go first
 */
export function recentConversions({ count = 3, characters = 12_000_000 } = {}) {
  // in the order used, the latest last
  const kept = new Map()
  let total = 0

  function drop(markdown) {
    const entry = kept.get(markdown)
    if (!entry) return
    kept.delete(markdown)
    total -= entry.markup.length
  }

  return {
    /** Whether markup of `markdown` is kept (under whatever settings). */
    has(markdown) {
      return kept.has(markdown)
    },
    /** The markup `markdown` converted to under the converter's `settings`, or null. */
    get(markdown, settings) {
      const entry = kept.get(markdown)
      if (!entry) return null
      if (entry.settings !== settings) {
        drop(markdown)
        return null
      }
      kept.delete(markdown)
      kept.set(markdown, entry)
      return entry.markup
    },
    /** Keeps the markup of `markdown` under the converter's `settings`. */
    put(markdown, settings, markup) {
      drop(markdown)
      if (markup.length > characters) return
      kept.set(markdown, { settings, markup })
      total += markup.length
      for (const oldest of kept.keys()) {
        if (kept.size <= count && total <= characters) break
        drop(oldest)
      }
    },
  }
}
