// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'

vi.mock('@larkspur/frame', () => {
  const idle = () => Promise.resolve()
  const window = { label: 'larkspurToolUpdate', minimize: idle, close: idle, startDragging: idle, once: idle }
  return { invoke: idle, listen: async () => () => {}, getCurrentWindow: () => window, WebviewWindow: class {} }
})

const pages = {
  'Tools Web': () => import('../src/pages/ToolsWeb.vue'),
  MyNas: () => import('../src/pages/ChatRoom.vue'),
  update: () => import('../src/pages/update.vue'),
}

let wrapper
afterEach(() => wrapper?.unmount())

describe('the pages that frame the maker\'s sites', () => {
  it.each(Object.keys(pages))('%s sandboxes its frame: the site keeps its scripts but cannot navigate the window', async (page) => {
    const { default: component } = await pages[page]()
    wrapper = mount(component, { attachTo: document.body })
    const frames = wrapper.findAll('iframe')
    expect(frames).toHaveLength(1)
    const sandbox = frames[0].attributes('sandbox')?.split(/\s+/)
    expect(sandbox).toBeDefined()
    for (const allowed of ['allow-scripts', 'allow-forms', 'allow-popups', 'allow-same-origin'])
      expect(sandbox).toContain(allowed)
    for (const refused of ['allow-top-navigation', 'allow-top-navigation-by-user-activation', 'allow-top-navigation-to-custom-protocols'])
      expect(sandbox).not.toContain(refused)
    expect(frames[0].attributes('src')).toMatch(/^https:\/\//)
  })
})
