import { describe, expect, test, vi } from 'vitest'
import { DroppingStorage } from './droppingStorage.js'
import { RECHECK_AFTER_MS, STORAGE_FULL_REASON, WRITE_DROPPED_REASON, removeStored, writeVerified } from '../src/verifiedWrite.js'

function timers() {
  const pending = []
  return { setTimer: (fn, ms) => pending.push({ fn, ms }), runAll: () => pending.splice(0).forEach(({ fn }) => fn()), pending }
}

describe('writeVerified', () => {
  test.each([
    ['a write that sticks', 'keep', { ok: true }],
    ['a full storage that raises', 'refuse', { ok: false, reason: STORAGE_FULL_REASON, quota: true }],
    ['a write dropped without raising', 'dropNow', { ok: false, reason: WRITE_DROPPED_REASON, quota: false }],
  ])('%s', (_, mode, answer) => {
    expect(writeVerified(new DroppingStorage(mode), 'k', 'v')).toEqual(answer)
  })

  test('a write that reads back at first and is gone a moment later is told once, after the write', () => {
    const storage = new DroppingStorage('dropLater')
    const clock = timers()
    const dropped = vi.fn()
    expect(writeVerified(storage, 'k', 'v', { dropped, setTimer: clock.setTimer })).toEqual({ ok: true })
    expect(clock.pending.map(({ ms }) => ms)).toEqual(RECHECK_AFTER_MS)
    storage.loseDropped()
    clock.runAll()
    expect(dropped.mock.calls).toEqual([[WRITE_DROPPED_REASON]])
  })

  test('a kept write, a newer write under the key and a removed key are not told', () => {
    const storage = new DroppingStorage('keep')
    const clock = timers()
    const dropped = vi.fn()
    writeVerified(storage, 'kept', 'v', { dropped, setTimer: clock.setTimer })
    writeVerified(storage, 'newer', 'old', { dropped, setTimer: clock.setTimer })
    writeVerified(storage, 'newer', 'new', { dropped, setTimer: clock.setTimer })
    writeVerified(storage, 'removed', 'v', { dropped, setTimer: clock.setTimer })
    removeStored(storage, 'removed')
    clock.runAll()
    expect(dropped).not.toHaveBeenCalled()
    expect(storage.getItem('newer')).toBe('new')
  })
})
