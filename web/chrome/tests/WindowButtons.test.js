// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'

vi.mock('@larkspur/frame', () => ({ invoke: vi.fn(), getCurrentWindow: vi.fn() }))
const { default: WindowButtons } = await import('../src/WindowButtons.vue')

describe('WindowButtons', () => {
  it('shows the buttons whose handlers are given, in order, and keeps a mouse-down from the strip', async () => {
    const handlers = { onPin: vi.fn(), onMinimize: vi.fn(), onClose: vi.fn() }
    const stripDown = vi.fn()
    const strip = document.createElement('div')
    strip.addEventListener('mousedown', stripDown)
    document.body.append(strip)
    const wrapper = mount(WindowButtons, { props: { pinned: true, ...handlers }, attachTo: strip })
    expect(wrapper.classes()).toContain('winBtnbox')
    expect(wrapper.findAll('.winBtn').map((button) => button.attributes('id'))).toEqual(['pin', 'minimize', 'winclose'])
    expect(wrapper.find('#pin').classes()).toContain('action')
    await wrapper.find('#winclose').trigger('click')
    await wrapper.find('#minimize').trigger('mousedown')
    expect(handlers.onClose).toHaveBeenCalledTimes(1)
    expect(stripDown).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it('the flat look of the update window names its buttons with the suffix', () => {
    const wrapper = mount(WindowButtons, {
      props: { look: 'flat', idSuffix: '2', onMinimize: () => {}, onMaximize: () => {}, onClose: () => {} },
    })
    expect(wrapper.classes()).toContain('right')
    expect(wrapper.findAll('.headBtn').map((button) => button.attributes('id'))).toEqual(['minimize2', 'maximize2', 'winclose2'])
  })
})
