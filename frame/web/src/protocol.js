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

// Arguments and answers that are texts this long (a whole document) travel as they are, not inside JSON.
export const LONG_TEXT = 64 * 1024
