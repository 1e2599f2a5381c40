// The bridge protocol between a page and the frame (see ../README.md): the DOM events both sides raise on
// `document`, and the size from which a text is long. The frame's native side names the same in
// frame/src/app/bridge_messages.hpp (a test there compares them) and hands them to its bridge script.

export const CALL = 'frame:call'
export const CALL_TEXT = 'frame:call-text'
export const REPLY = 'frame:reply'
export const REPLY_VALUE = 'frame:reply-value'
export const EVENT = 'frame:event'
export const WHO_AM_I = 'frame:whoami'
export const LABEL = 'frame:label'

// The events the frame raises for a window, heard by the pages that listen to that window: focus, and files
// dragged from outside (entering with the position, moving over, dropped with the paths, leaving). The native
// side names them in the same file.
export const WINDOW_FOCUS = 'frame://focus'
export const WINDOW_BLUR = 'frame://blur'
export const DRAG_ENTER = 'frame://drag-enter'
export const DRAG_OVER = 'frame://drag-over'
export const DRAG_DROP = 'frame://drag-drop'
export const DRAG_LEAVE = 'frame://drag-leave'
// The system asks the window to close (Alt+F4, the window manager) or the program to end (a signal): told to a
// page that listens, which then closes its window itself.
export const CLOSE_REQUESTED = 'frame://close-requested'
// The events a window handle raises on itself once the frame has answered the request to create its window
// (the payload of WINDOW_ERROR: the error text). They never cross the bridge.
export const WINDOW_CREATED = 'frame://created'
export const WINDOW_ERROR = 'frame://error'

// Arguments and answers that are texts this long (a whole document) travel as they are, not inside JSON.
export const LONG_TEXT = 64 * 1024
