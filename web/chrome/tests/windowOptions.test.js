import { describe, expect, it } from 'vitest'
import { WINDOW_OPTION_FIELDS, checkWindowOptions, windowOptionProblems } from '../src/windowOptions.js'
import { completeWindowOptions as complete } from './completeWindowOptions.js'


describe('window options', () => {
  it('lists the fifteen fields in order', () => {
    expect(WINDOW_OPTION_FIELDS.map(([field]) => field)).toEqual(Object.keys(complete))
  })

  it('accepts a complete record', () => {
    expect(windowOptionProblems(complete)).toEqual([])
    expect(checkWindowOptions(complete)).toBe(complete)
  })

  it.each([
    ['a missing boolean', { visible: undefined }, ['visible is missing']],
    ['a mistyped number', { width: '900' }, ['width must be a number']],
    ['a number that is not finite', { minHeight: Number.NaN }, ['minHeight must be a finite number']],
    ['a boolean given as text', { center: 'true' }, ['center must be a boolean']],
    ['an empty label', { label: '' }, ['label must not be empty']],
  ])('names %s', (_, change, problems) => {
    expect(windowOptionProblems({ ...complete, ...change })).toEqual(problems)
  })

  it('refuses an incomplete record with every missing field named', () => {
    const { shadow, resizable, ...partial } = complete
    expect(() => checkWindowOptions(partial)).toThrow(/shadow is missing, resizable is missing/)
    expect(() => checkWindowOptions(null)).toThrow(TypeError)
  })
})
