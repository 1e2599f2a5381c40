import { listen } from '@larkspur/frame'

// The frame's HTTP facility keeps the pages' cookies in a file in the program's data folder. When that file cannot
// be written (a folder put at its name, a full or read-only disk), the facility says so with this event and the
// system's text; the cookies of this run are still sent, but a restart would lose them.
export const COOKIE_FILE_NOT_SAVED_EVENT = 'frame://cookie-file-not-saved'
export const COOKIE_FILE_NOT_SAVED_TITLE = 'Cookie无法保存,重启后将丢失:'

/**
 * Shows a notice, open until the user closes it, each time the facility reports the cookie file not saved.
 * Answers the promise of the function that stops listening.
 * @param {{ create: (options: object) => unknown }} notification
 */
export function noticeUnsavedCookies(notification, listenEvent = listen) {
  return listenEvent(COOKIE_FILE_NOT_SAVED_EVENT, ({ payload }) =>
    notification.create({
      type: 'error',
      title: COOKIE_FILE_NOT_SAVED_TITLE,
      content: String(payload),
      duration: 0,
      keepAliveOnHover: true,
    }),
  )
}
