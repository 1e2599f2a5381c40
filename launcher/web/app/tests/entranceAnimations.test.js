// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest'
import { startEntranceAnimations } from '../src/shell/entranceAnimations.js'

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

describe('entrance animations', () => {
  it('plays an element that an inner scroll area brings into view', async () => {
    document.body.innerHTML = `
      <div id="area" style="overflow: auto">
        <div id="first" class="wow fadeInUp"></div>
        <div id="below" class="wow fadeInUp"></div>
      </div>`
    const place = (id, top) => {
      document.getElementById(id).getBoundingClientRect = () => ({ top, bottom: top + 40, width: 300, height: 40 })
    }
    place('first', 100)
    place('below', window.innerHeight + 200)
    const wow = startEntranceAnimations()
    await vi.waitFor(() => expect(document.getElementById('first').className).toContain('animated'), { timeout: 5000 })
    await wait(120)
    expect(document.getElementById('below').className).not.toContain('animated')
    expect(document.getElementById('below').style.visibility).toBe('hidden')

    place('below', 300)
    document.getElementById('area').dispatchEvent(new Event('scroll'))
    await vi.waitFor(() => {
      expect(document.getElementById('below').className).toContain('animated')
      expect(document.getElementById('below').style.visibility).toBe('visible')
    }, { timeout: 5000 })
    wow.stop()
  })
})
