// A test storage for the pages' tests of writes that do not stick.

/**
 * A web storage that behaves as the webview's on a bad data folder: `refuse` throws as a full storage does,
 * `dropNow` takes a write without raising and keeps nothing, `dropLater` keeps it until `loseDropped()`.
 */
export class DroppingStorage {
  constructor(mode = 'keep') {
    this.mode = mode
    this.map = new Map()
    this.doomed = new Set()
  }
  getItem(key) {
    return this.map.has(key) ? this.map.get(key) : null
  }
  setItem(key, value) {
    if (this.mode === 'refuse') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError')
    if (this.mode === 'dropNow') return
    this.map.set(key, String(value))
    if (this.mode === 'dropLater') this.doomed.add(key)
  }
  removeItem(key) {
    this.map.delete(key)
  }
  loseDropped() {
    for (const key of this.doomed) this.map.delete(key)
    this.doomed.clear()
  }
}
