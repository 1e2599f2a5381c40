import { onBeforeUnmount, onMounted, ref } from 'vue'

/**
 * The scroll position and height of the scrolling element `box` (a template ref), for views that draw only the
 * rows in sight. They follow changes of the element's size; `update` is also the element's scroll handler.
 */
export function useScrollPosition(box, initialHeight = 600) {
  const scrollTop = ref(0)
  const height = ref(initialHeight)

  function update() {
    scrollTop.value = box.value.scrollTop
    height.value = box.value.clientHeight || height.value
  }

  const resizeWatch = typeof ResizeObserver === 'function' ? new ResizeObserver(update) : null
  onMounted(() => {
    update()
    resizeWatch?.observe(box.value)
  })
  onBeforeUnmount(() => resizeWatch?.disconnect())

  return { scrollTop, height, update }
}
