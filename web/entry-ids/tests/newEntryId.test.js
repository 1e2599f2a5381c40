import { describe, expect, it } from 'vitest'
import { newEntryId } from '../src/newEntryId.js'

describe('newEntryId', () => {
  it.each([
    ['the worked example', 0.42, 1700000000000, '45hab0114w'],
    ['a leading zero drops out', 0.07, 1700000000000, Number('071700000000000').toString(36)],
    ['both digits zero', 0.001, 1700000000000, (1700000000000).toString(36)],
    ['a random number with one digit after the point', 0.5, 1700000000000, Number('501700000000000').toString(36)],
    ['a number written with an exponent', 1e-7, 1700000000000, (1700000000000).toString(36)],
  ])('%s', (_name, random, now, expected) => {
    expect(newEntryId(() => random, () => now)).toBe(expected)
  })

  it('gives ids of 8 to 10 characters in lower-case base 36', () => {
    for (let i = 0; i < 200; i += 1) expect(newEntryId()).toMatch(/^[0-9a-z]{8,10}$/)
  })
})
