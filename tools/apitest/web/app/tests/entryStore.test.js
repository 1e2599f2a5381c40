// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { RECHECK_AFTER_MS, WRITE_DROPPED_REASON } from '@larkspur/stored-writes'
import { DroppingStorage } from '@larkspur/stored-writes/testing'
import { ENTRY_STORAGE_KEY } from '../src/entries/entryStore.js'
import { rowsFromUrl } from '../src/request/queryString.js'
import { DEMO_URL, makePage } from './pageHarness.js'

const stored = () => JSON.parse(localStorage.getItem(ENTRY_STORAGE_KEY))
const names = (page) => page.entryList.value.map((entry) => [entry.name, entry.isave])

beforeEach(() => localStorage.clear())

describe('entry store', () => {
  it('starts with the unsaved demo entry when storage is empty', () => {
    const { page, shown } = makePage()
    page.reloadEntries()
    expect(page.entryList.value).toHaveLength(1)
    expect(page.currentEntry.value).toMatchObject({
      name: '演示API',
      apiUrl: DEMO_URL,
      selectValue: 'GET',
      isave: false,
      HeaderTableArr: [{ KEY: 'Content-Type', VALUE: 'application/json' }],
      BodyTableArr: [{ KEY: '', VALUE: '' }],
    })
    expect(page.urlText.value).toBe(DEMO_URL)
    expect(localStorage.getItem(ENTRY_STORAGE_KEY)).toBeNull()
    expect(shown).toEqual([])
  })

  it('resets storage that is not JSON, and keeps a JSON object without a notice', () => {
    localStorage.setItem(ENTRY_STORAGE_KEY, '[{"id": broken')
    const first = makePage()
    first.page.reloadEntries()
    expect(first.shown).toEqual([['warning', 'API缓存数据异常，已重置', 2500]])
    expect(localStorage.getItem(ENTRY_STORAGE_KEY)).toBeNull()
    expect(names(first.page)).toEqual([['演示API', false]])

    localStorage.setItem(ENTRY_STORAGE_KEY, '{"id":"x"}')
    const second = makePage()
    second.page.reloadEntries()
    expect(second.shown).toEqual([])
    expect(localStorage.getItem(ENTRY_STORAGE_KEY)).toBe('{"id":"x"}')
    expect(names(second.page)).toEqual([['演示API', false]])
  })

  const good = (id) => ({ id, name: id, apiUrl: 'http://h/' + id, selectValue: 'GET', isave: true, BodyTableArr: [], HeaderTableArr: [] })
  it.each([
    ['null', [good('a'), null]],
    ['a number', [7, good('a')]],
    ['an array', [good('a'), [good('b')]]],
    ['an object without the fields', [{}, good('a')]],
    ['an entry whose table holds no rows', [good('a'), { ...good('b'), BodyTableArr: [null] }]],
    ['an entry whose address is no text', [good('a'), { ...good('b'), apiUrl: 5 }]],
  ])('drops %s from the stored entries with the reset notice, and loads the rest', (_, elements) => {
    localStorage.setItem(ENTRY_STORAGE_KEY, JSON.stringify(elements))
    const { page, shown } = makePage()
    page.reloadEntries()
    expect(shown).toEqual([['warning', 'API缓存数据异常，已重置', 2500]])
    expect(names(page)).toEqual([['a', true]])
    expect(stored()).toEqual([good('a')])
    const again = makePage()
    again.page.reloadEntries()
    expect(again.shown).toEqual([])
  })

  it('starts with the demo entry when no stored element is an entry', () => {
    localStorage.setItem(ENTRY_STORAGE_KEY, '[null]')
    const { page, shown } = makePage()
    page.reloadEntries()
    expect(shown).toEqual([['warning', 'API缓存数据异常，已重置', 2500]])
    expect(names(page)).toEqual([['演示API', false]])
    page.saveEntry()
    expect(stored().map((entry) => entry.name)).toEqual(['演示API'])
  })

  it('lists stored entries with the last one current, and makes no demo entry then', () => {
    localStorage.setItem(ENTRY_STORAGE_KEY, JSON.stringify([
      { id: 'a', name: 'A', apiUrl: 'http://h/a', selectValue: 'GET', isave: true, BodyTableArr: [], HeaderTableArr: [] },
      { name: 'B', id: 'b', isave: true, apiUrl: 'h/b', selectValue: 'WEBSOCKET', BodyTableArr: [], HeaderTableArr: [] },
    ]))
    const { page } = makePage()
    page.reloadEntries()
    expect(names(page)).toEqual([['A', true], ['B', true]])
    expect([page.currentIndex.value, page.currentEntry.value.id, page.urlText.value]).toEqual([1, 'b', 'h/b'])
  })

  it('saves an entry once, with its members in order, and the saved entry becomes current', () => {
    const { page, shown } = makePage()
    page.reloadEntries()
    page.addEntry()
    expect(names(page)).toEqual([['演示API', false], ['New Api Test', false]])
    page.saveEntry()
    expect(shown).toEqual([['success', '保存成功', 1500]])
    expect(Object.keys(stored()[0])).toEqual(['id', 'isave', 'name', 'apiUrl', 'selectValue', 'BodyTableArr', 'HeaderTableArr'])
    expect(names(page)).toEqual([['New Api Test', true], ['演示API', false]])
    expect([page.currentIndex.value, page.currentEntry.value.name]).toEqual([0, 'New Api Test'])

    page.currentEntry.value.isave = false // the id is stored already: nothing is written twice
    page.saveEntry()
    expect(shown.at(-1)).toEqual(['warning', '已经保存过了', 1500])
    expect(stored()).toHaveLength(1)
  })

  it('saves changes of the current entry only; unsaved edits of other stored entries are dropped', () => {
    const { page } = makePage()
    page.reloadEntries()
    page.saveEntry() // the demo entry
    page.addEntry()
    page.saveEntry()
    expect(names(page)).toEqual([['演示API', true], ['New Api Test', true]])
    page.entryList.value[0].name = 'edited A'
    page.selectEntry(page.entryList.value[1], 1)
    page.currentEntry.value.name = 'renamed B'
    page.saveChanges()
    expect(stored().map((entry) => entry.name)).toEqual(['演示API', 'renamed B'])
    expect(names(page)).toEqual([['演示API', true], ['renamed B', true]])
    expect(page.currentEntry.value.name).toBe('renamed B')
  })

  it('deletes the only stored entry: the key holds an empty array and the last remaining entry is current', () => {
    const { page } = makePage()
    page.reloadEntries()
    page.saveEntry()
    page.addEntry()
    page.deleteEntry(page.entryList.value[0])
    expect(localStorage.getItem(ENTRY_STORAGE_KEY)).toBe('[]')
    expect(names(page)).toEqual([['New Api Test', false]])
    expect(page.currentEntry.value).toBe(page.entryList.value[0])
  })

  it('deletes unsaved entries in memory: the last entry becomes current, none when the list is empty', () => {
    const { page } = makePage()
    page.reloadEntries()
    page.addEntry()
    page.addEntry()
    page.entryList.value[2].name = 'third'
    page.deleteEntry(page.entryList.value[1])
    expect([page.currentIndex.value, page.currentEntry.value.name]).toEqual([1, 'third'])
    page.deleteEntry(page.entryList.value[1])
    page.deleteEntry(page.entryList.value[0])
    expect([page.entryList.value.length, page.currentEntry.value]).toEqual([0, null])
    page.addEntry()
    expect(names(page)).toEqual([['New Api Test', false]])
    expect(localStorage.getItem(ENTRY_STORAGE_KEY)).toBeNull()
  })

  it('reports a full storage instead of claiming the entry was saved', () => {
    const { page, shown } = makePage()
    page.reloadEntries()
    page.currentEntry.value.name = 'x'.repeat(6_000_000)
    page.saveEntry()
    expect(shown).toEqual([['error', '保存失败：本地存储空间已满', 3000]])
    expect(page.currentEntry.value.isave).toBe(false)
    expect(localStorage.getItem(ENTRY_STORAGE_KEY)).toBeNull()
  })

  // the webview's storage on a full or read-only data folder: a write dropped at once, or read back at first
  // and gone a moment later, without raising
  it.each(['dropNow', 'dropLater'])('says 保存失败 for a write the storage drops (%s) and keeps the entry unsaved', (mode) => {
    vi.useFakeTimers()
    try {
      const storage = new DroppingStorage(mode)
      const { page, shown } = makePage({ storage })
      page.reloadEntries()
      page.currentEntry.value.name = 'kept'
      page.saveEntry()
      storage.loseDropped()
      vi.advanceTimersByTime(RECHECK_AFTER_MS.at(-1))
      expect(shown.filter(([kind]) => kind === 'error')).toEqual([['error', `保存失败：${WRITE_DROPPED_REASON}`, 3000]])
      page.reloadEntries()
      expect(names(page)).toEqual([['kept', false]])
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('request editor', () => {
  it('keeps the URL box and the parameter table in step', () => {
    const { page } = makePage()
    page.reloadEntries()
    page.urlText.value = 'https://h/p?a=1&b=x%20y#top'
    page.syncBodyFromUrl()
    expect(page.currentEntry.value.BodyTableArr).toEqual([{ KEY: 'a', VALUE: '1' }, { KEY: 'b', VALUE: 'x y' }])
    expect(page.currentEntry.value.apiUrl).toBe('https://h/p?a=1&b=x%20y#top')
    page.currentEntry.value.BodyTableArr[1].VALUE = 'x+y'
    page.syncUrlFromBody()
    expect([page.urlText.value, page.currentEntry.value.apiUrl]).toEqual(['https://h/p?a=1&b=x%2By#top', 'https://h/p#top'])

    page.removeBodyRow(0) // the box keeps the pair until the next cell edit
    expect(page.urlText.value).toBe('https://h/p?a=1&b=x%2By#top')
    page.urlText.value = 'h/p'
    page.syncBodyFromUrl()
    expect(page.currentEntry.value.BodyTableArr).toEqual([])
    page.selectEntry(page.currentEntry.value, 0)
    expect(page.currentEntry.value.BodyTableArr).toEqual([{ KEY: '', VALUE: '' }])
  })

  it('keeps the fragment through both rules: the query goes before it', () => {
    const { page } = makePage()
    page.reloadEntries()
    page.urlText.value = 'http://h/get#top'
    page.syncBodyFromUrl()
    page.currentEntry.value.BodyTableArr[0].KEY = 'a'
    page.currentEntry.value.BodyTableArr[0].VALUE = '1'
    page.syncUrlFromBody()
    expect([page.urlText.value, page.currentEntry.value.apiUrl]).toEqual(['http://h/get?a=1#top', 'http://h/get#top'])
    page.selectEntry(page.currentEntry.value, 0)
    expect(page.urlText.value).toBe('http://h/get?a=1#top')
  })

  it('changes only the rows an edit of the box changed, and drops every note', () => {
    const { page } = makePage()
    page.reloadEntries()
    page.urlText.value = 'https://h/p?a=1&b=2&c=3'
    page.syncBodyFromUrl()
    const table = page.currentEntry.value.BodyTableArr
    const [first, second] = table
    second.NOTE = 'kept until the box changes'
    page.urlText.value = 'https://h/p?a=1&b=20'
    page.syncBodyFromUrl()
    expect(page.currentEntry.value.BodyTableArr).toBe(table)
    expect(table).toEqual([{ KEY: 'a', VALUE: '1' }, { KEY: 'b', VALUE: '20' }])
    expect([table[0], table[1]]).toEqual([first, second])
    page.urlText.value = 'https://h/p?a=1&b=20&d=4&e=5'
    page.syncBodyFromUrl()
    expect(table.map((row) => row.KEY)).toEqual(['a', 'b', 'd', 'e'])

    page.urlText.value = 'https://h/p?a=1&' + Array.from({ length: 1000 }, (_, i) => `k${i}=${i}`).join('&')
    page.syncBodyFromUrl()
    const pasted = page.currentEntry.value.BodyTableArr
    expect([pasted.length, pasted[0], pasted[1000].KEY]).toEqual([1001, first, 'k999'])
  })

  it('follows typing in a long address as reading it whole would, through cell edits, removed rows and notes', () => {
    const { page } = makePage()
    page.reloadEntries()
    const query = Array.from({ length: 100 }, (_, i) => `k${i}=${i}`).join('&')
    const type = (text) => {
      page.urlText.value = text
      page.syncBodyFromUrl()
      expect(page.currentEntry.value.BodyTableArr).toEqual(rowsFromUrl(text))
    }
    type(`https://h/p?${query}`)
    const table = page.currentEntry.value.BodyTableArr
    table[3].NOTE = 'lost at the next edit of the box'
    type(`https://h/p?${query}x`)
    expect(page.currentEntry.value.BodyTableArr).toBe(table)
    table[5].VALUE = 'five'
    page.syncUrlFromBody()
    type(page.urlText.value.replace('k50=', 'k50=a&b='))
    page.removeBodyRow(0)
    type(page.urlText.value + '&z=1')
    page.currentEntry.value.selectValue = 'WEBSOCKET'
    page.urlText.value = 'wss://h/s'
    page.syncBodyFromUrl()
    page.currentEntry.value.selectValue = 'GET'
    type(`https://h/p?${query}y`)
  })

  it('leaves the table of a WebSocket entry alone', () => {
    const { page } = makePage()
    page.reloadEntries()
    page.currentEntry.value.selectValue = 'WEBSOCKET'
    page.urlText.value = 'wss://h/s?a=1'
    page.syncBodyFromUrl()
    expect(page.currentEntry.value.apiUrl).toBe('wss://h/s?a=1')
    expect(page.currentEntry.value.BodyTableArr).toEqual([{ KEY: '', VALUE: '' }])
  })
})
