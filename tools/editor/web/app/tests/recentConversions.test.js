import { describe, expect, test } from 'vitest'
import { recentConversions } from '../src/editor/recentConversions.js'

describe('the markup of documents converted last', () => {
  test('a document converted under the same settings is found again; other settings or texts are not', () => {
    const recent = recentConversions()
    recent.put('# a', 'settings 1', '<h1>a</h1>')
    expect(recent.get('# a', 'settings 1')).toBe('<h1>a</h1>')
    expect(recent.get('# a ', 'settings 1')).toBe(null)
    expect(recent.get('# a', 'settings 2')).toBe(null)
    // the markup of other settings is gone for good
    expect(recent.get('# a', 'settings 1')).toBe(null)
  })

  test.each([
    ['by count', { count: 2 }, ['a', 'b', 'c'], { a: null, b: 'B', c: 'C' }],
    ['by count, the one used last kept', { count: 2 }, ['a', 'b', 'use a', 'c'], { a: 'A', b: null, c: 'C' }],
    ['by characters', { characters: 2 }, ['a', 'b', 'c'], { a: null, b: 'B', c: 'C' }],
    ['a markup longer than all that may be kept', { characters: 0 }, ['a'], { a: null }],
    ['the same document again', { count: 2 }, ['a', 'a', 'b'], { a: 'A', b: 'B' }],
  ])('the oldest go first: %s', (_, options, steps, expected) => {
    const recent = recentConversions(options)
    for (const step of steps) {
      if (step.startsWith('use ')) recent.get(step.slice(4), 's')
      else recent.put(step, 's', step.toUpperCase())
    }
    for (const [markdown, markup] of Object.entries(expected)) expect(recent.get(markdown, 's')).toBe(markup)
  })
})
