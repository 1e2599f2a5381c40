// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { NDialogProvider, NNotificationProvider } from 'naive-ui'

const frame = vi.hoisted(() => ({ answers: {}, calls: [], handlers: {} }))
vi.mock('@larkspur/frame', () => ({
  invoke: async (command, args) => {
    frame.calls.push([command, args])
    return frame.answers[command](args)
  },
  listen: async (event, handler) => {
    frame.handlers[event] = handler
    return () => delete frame.handlers[event]
  },
  getCurrentWindow: () => ({ listen: async () => () => {} }),
  WebviewWindow: class {},
}))

const { default: Tools } = await import('../src/pages/Tools.vue')

function mountPage() {
  const Host = defineComponent({
    render: () => h(NDialogProvider, null, () => h(NNotificationProvider, null, () => h(Tools))),
  })
  return mount(Host, { attachTo: document.body })
}

let wrapper
afterEach(() => wrapper?.unmount())

const card = (id) => wrapper.find(`[data-tool-id="${id}"]`)

describe('Tools page', () => {
  it('shows fourteen cards in two sections with the badges the native side reports', async () => {
    frame.answers.is_tool_installed = ({ toolId }) =>
      ({ editor: { installed: true, source: 'bundled' }, jsonview: { installed: true, source: 'installed' } })[toolId] ??
      { installed: false, source: 'missing' }
    wrapper = mountPage()
    await flushPromises()

    expect(wrapper.findAll('.sectionTitle').map((n) => n.text())).toEqual(['编程工具', '文档工具'])
    const lists = wrapper.findAll('.toolList')
    expect(lists.map((list) => list.findAll('.toolCard').length)).toEqual([11, 3])
    expect(lists[0].classes()).toContain('wow')
    expect(lists[1].classes()).not.toContain('wow')
    expect(card('editor').find('.statusBadge').text()).toBe('已内置')
    expect(card('jsonview').find('.statusBadge').classes()).toContain('statusInstalled')
    expect(card('jsonview').find('.statusBadge').text()).toBe('已下载')
    expect(card('timecalc').find('.statusBadge').text()).toBe('点击下载')
    expect(card('wordpdf').find('.statusBadge').exists()).toBe(false)
    expect(card('wordpdf').find('.disabledOverlay').text()).toBe('正在开发中')
    expect(card('editor').find('.toolIcon svg.icon').exists()).toBe(true)
  })

  it('replaces the badge with the progress row during a download and ends the subscription when left', async () => {
    frame.answers.is_tool_installed = () => ({ installed: false, source: 'missing' })
    frame.answers.download_tool = () => new Promise(() => {})
    wrapper = mountPage()
    await flushPromises()
    await card('htmlminify').trigger('click')
    await flushPromises()
    expect(card('htmlminify').find('.statusBadge').exists()).toBe(false)
    expect(card('htmlminify').find('.progressTrack').classes()).toContain('indeterminate')
    expect(card('htmlminify').find('.progressText').text()).toBe('连接中')

    frame.handlers['tool-download-progress']({ payload: { toolId: 'htmlminify', downloaded: 42, total: 100, percent: 42 } })
    await flushPromises()
    expect(card('htmlminify').find('.progressTrack').classes()).not.toContain('indeterminate')
    expect(card('htmlminify').find('.progressBar').attributes('style')).toContain('width: 42%')
    expect(card('htmlminify').find('.progressText').text()).toBe('42%')

    wrapper.unmount()
    wrapper = null
    expect(frame.handlers['tool-download-progress']).toBeUndefined()
  })

  it('keeps the webview menu away on every card and opens none for a disabled one', async () => {
    frame.answers.is_tool_installed = () => ({ installed: false, source: 'missing' })
    wrapper = mountPage()
    await flushPromises()
    const outer = vi.fn()
    window.addEventListener('contextmenu', outer)
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
    card('pptpdf').element.dispatchEvent(event)
    window.removeEventListener('contextmenu', outer)
    expect(event.defaultPrevented).toBe(true)
    expect(outer).not.toHaveBeenCalled()
    await flushPromises()
    expect(document.body.textContent).not.toContain('创建开始菜单快捷方式')
  })
})
