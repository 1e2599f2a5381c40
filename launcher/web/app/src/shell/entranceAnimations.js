import WOW from 'wow.js'

/**
 * Starts the entrance animations: elements with the class "wow" play their animation ("fadeInUp", "fadeIn")
 * when they come into view, and elements that pages add later are picked up as well.
 *
 * The pages scroll inside their own scroll areas, never the window. So that an element below the first screen
 * still appears once the user scrolls it into view, visibility is tested against the viewport and every scroll,
 * of the window or of any inner area, triggers a check.
 */
export function startEntranceAnimations() {
  const wow = new WOW({
    boxClass: 'wow',
    animateClass: 'animated',
    offset: 0,
    mobile: true,
    live: true,
    callback() {},
    scrollContainer: null,
  })
  wow.isVisible = function isVisibleInViewport(box) {
    const offset = Number(box.getAttribute('data-wow-offset') || this.config.offset) || 0
    const rect = box.getBoundingClientRect()
    if (rect.width === 0 && rect.height === 0) return false
    return rect.top <= window.innerHeight - offset && rect.bottom >= 0
  }
  document.addEventListener('scroll', wow.scrollHandler, { capture: true, passive: true })
  wow.init()
  return wow
}
