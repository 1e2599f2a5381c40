/**
 * Where the notices of every program's window appear: the notification container starts 50 px down, below the
 * title strip or head bar. The container is as wide as a notice and takes the pointer from its top edge down, so
 * starting it there leaves the window buttons, and the head bar's own buttons beside them, free to click.
 */
export const NOTICE_CONTAINER_STYLE = Object.freeze({ top: '50px' })
