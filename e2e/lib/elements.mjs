// Elements of a page through WebDriver: finding them by CSS selector, real clicks and right-clicks, their texts.
import { waitFor } from './wait.mjs'
import { clickInWindow } from './desktop.mjs'

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf'

function elementId(reference) {
  return reference[ELEMENT_KEY]
}

// The first element that matches, or null.
export async function findElement(session, selector) {
  const found = await session.call('POST', '/elements', { using: 'css selector', value: selector })
  return found.length > 0 ? elementId(found[0]) : null
}

export async function countElements(session, selector) {
  return (await session.call('POST', '/elements', { using: 'css selector', value: selector })).length
}

// Waits until an element matches and is displayed; resolves with its id.
export async function waitForElement(session, selector, { timeoutMs = 10_000 } = {}) {
  return waitFor(
    async () => {
      const id = await findElement(session, selector)
      if (id === null) return null
      const shown = await session.call('GET', `/element/${id}/displayed`)
      return shown ? id : null
    },
    { timeoutMs, what: `an element "${selector}" to show` },
  )
}

// A left click in the element's centre, as the user makes it, once nothing moves on the page (the element is
// scrolled into view first).
export async function clickElement(session, selector, options) {
  const id = await waitForElement(session, selector, options)
  await waitForStillPage(session)
  await session.call('POST', `/element/${id}/click`, {})
}

// A left click on the first element matching the selector whose text is exactly `text` (waits for it).
export async function clickElementWithText(session, selector, text, { timeoutMs = 10_000 } = {}) {
  const reference = await waitFor(
    () =>
      session.executeScript(
        'return Array.from(document.querySelectorAll(arguments[0])).find((e) => e.textContent.trim() === arguments[1]) || null',
        [selector, text],
      ),
    { timeoutMs, what: `"${text}" in "${selector}"` },
  )
  await waitForStillPage(session)
  await session.call('POST', `/element/${elementId(reference)}/click`, {})
}

// A right-click in the element's centre, made with the real pointer through the X server into the window with
// this title (the driver's own right-click also sends the page a left button release, which clicks the element).
export function rightClickElement(session, selector, { window: title, env }) {
  return pointerClickElement(session, selector, { window: title, env, button: 3 })
}

// A click with the real pointer through the X server in the element's centre, in the window with this title. For
// clicks that hide or minimize their own window: the driver's click waits for the page to paint again, which a
// minimized window may never do. The point is taken once the element is in view and nothing moves, and only where
// the element itself (not something lying over it) is hit.
export async function pointerClickElement(session, selector, { window: title, env, button = 1 }) {
  const id = await waitForElement(session, selector)
  const element = { [ELEMENT_KEY]: id }
  const point = await waitFor(
    async () => {
      await session.executeScript('arguments[0].scrollIntoView({ block: "center", behavior: "instant" })', [element])
      await waitForStillPage(session)
      return session.executeScript(
        `const rect = arguments[0].getBoundingClientRect();
         const x = Math.round(rect.left + rect.width / 2);
         const y = Math.round(rect.top + rect.height / 2);
         const hit = document.elementFromPoint(x, y);
         return hit && arguments[0].contains(hit) ? { x, y } : null;`,
        [element],
      )
    },
    { what: `"${selector}" to lie free under the pointer` },
  )
  await clickInWindow(title, point.x, point.y, button, env)
}

// A left click at a point of the page (viewport coordinates), wherever it lands.
export async function clickAt(session, x, y) {
  await waitForStillPage(session)
  await session.call('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ],
  })
  await session.call('DELETE', '/actions')
}

// The rendered texts of all matching elements, in document order (trimmed).
export function textsOf(session, selector) {
  return session.executeScript(
    'return Array.from(document.querySelectorAll(arguments[0]), (element) => element.textContent.trim())',
    [selector],
  )
}

// Waits until the text of the first matching element satisfies the check (a text to equal or a predicate).
export async function waitForText(session, selector, expected, { timeoutMs = 10_000 } = {}) {
  const matches = typeof expected === 'function' ? expected : (text) => text === expected
  let last = null
  try {
    return await waitFor(
      async () => {
        const [text] = await textsOf(session, selector)
        last = text ?? null
        return text !== undefined && matches(text) ? text : null
      },
      { timeoutMs, what: `the text of "${selector}"` },
    )
  } catch (error) {
    error.message += ` (last seen: ${JSON.stringify(last)})`
    throw error
  }
}

// Waits until fonts are loaded and every finite animation and transition of the page has ended (an endless one,
// such as the sliding bar of a download without a known size, is left alone): nothing moves under the pointer.
export async function waitForStillPage(session, { timeoutMs = 10_000 } = {}) {
  await waitFor(
    () =>
      session.executeAsyncScript(`
        const done = arguments[0];
        document.fonts.ready.then(() => requestAnimationFrame(() => done(
          document.getAnimations().every((animation) =>
            animation.playState !== 'running' || animation.effect.getComputedTiming().iterations === Infinity))));`),
    { timeoutMs, what: 'the page to stop moving' },
  )
}

// Observes a condition for a while and fails as soon as it stops holding: for things that must not happen.
export async function holdsFor(check, durationMs, { intervalMs = 100, what = 'a condition' } = {}) {
  const deadline = Date.now() + durationMs
  while (Date.now() < deadline) {
    if (!(await check())) throw new Error(`${what} stopped holding`)
    await new Promise((resolve) => setTimeout(resolve, intervalMs))
  }
}
