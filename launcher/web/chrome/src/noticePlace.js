/**
 * Where the notices of every program's window appear: the notification container starts 50 px down, below the
 * title strip or head bar. The container is as wide as a notice and lies over the page from its top edge down,
 * so starting it lower keeps the window buttons, and the page's own buttons beside them, under the pointer.
 */
export const NOTICE_CONTAINER_STYLE = Object.freeze({ top: '50px' })
