import WOW from 'wow.js'

/** Elements with the class "wow" (the page title) play their entrance animation when they come into view. */
export function startEntranceAnimations() {
  const wow = new WOW({ boxClass: 'wow', animateClass: 'animated', offset: 0, mobile: true, live: true, scrollContainer: null })
  wow.init()
  return wow
}
