import { expect, test } from 'vitest'
import { canInsertTypedText } from '../src/editor/typedText.js'

const typed = (data, more = {}) => ({ inputType: 'insertText', isComposing: false, cancelable: true, data, ...more })
const caret = (text, offset, more = {}) => ({
  text,
  offset,
  followedBy: 'nothing',
  editable: true,
  rendered: true,
  insideLink: false,
  preservesWhitespace: true,
  ...more,
})
const plainEngine = { overwrite: false, typingStyle: false }

test.each([
  ['a letter at the end of a paragraph', typed('x'), caret('abc', 3)],
  ['a letter inside the text', typed('x'), caret('abc', 1)],
  ['a space where the text keeps spaces', typed(' '), caret('abc', 3)],
  ['a letter before a line break of a code block', typed('x'), caret('ab\ncd\n', 2)],
  ['a letter at the end of a node that more text follows', typed('x'), caret('abc', 3, { followedBy: 'text' })],
  ['a character of an input method committed at once', typed('，'), caret('中文', 2)],
  ['a letter between letters where the text collapses spaces', typed('x'), caret('ab', 1, { preservesWhitespace: false })],
])('the page types %s', (_, event, where) => {
  expect(canInsertTypedText(event, where, plainEngine)).toBe(true)
})

test.each([
  ['another kind of input', typed('x', { inputType: 'insertParagraph' }), caret('abc', 3), plainEngine],
  ['an input method composing', typed('x', { isComposing: true }), caret('abc', 3), plainEngine],
  ['an input that cannot be cancelled', typed('x', { cancelable: false }), caret('abc', 3), plainEngine],
  ['no text', typed(''), caret('abc', 3), plainEngine],
  ['a tab', typed('\t'), caret('abc', 3), plainEngine],
  ['text with a line break', typed('a\nb'), caret('abc', 3), plainEngine],
  ['a selection or a caret outside text', typed('x'), null, plainEngine],
  ['a caret at the start of a node', typed('x'), caret('abc', 0), plainEngine],
  ['a caret at the start of a line', typed('x'), caret('ab\n', 3), plainEngine],
  ['a caret at the end of a node that an element follows', typed('x'), caret('abc', 3, { followedBy: 'other' }), plainEngine],
  ['a caret in a link', typed('x'), caret('abc', 3, { insideLink: true }), plainEngine],
  ['a caret in text that is not editable', typed('x'), caret('abc', 3, { editable: false }), plainEngine],
  ['a caret in text that is not shown', typed('x'), caret('abc', 3, { rendered: false }), plainEngine],
  ['overwrite mode', typed('x'), caret('abc', 1), { overwrite: true, typingStyle: false }],
  ['a typing style left by the engine', typed('x'), caret('abc', 3), { overwrite: false, typingStyle: true }],
  ['a space where the text collapses spaces', typed(' '), caret('ab', 1, { preservesWhitespace: false }), plainEngine],
  ['a no-break space where the text collapses spaces', typed('\u00a0'), caret('ab', 1, { preservesWhitespace: false }), plainEngine],
  ['a letter after a space where the text collapses spaces', typed('x'), caret('a b', 2, { preservesWhitespace: false }), plainEngine],
  ['a letter before a space where the text collapses spaces', typed('x'), caret('a b', 1, { preservesWhitespace: false }), plainEngine],
  ['a letter at the end of text that collapses spaces', typed('x'), caret('ab', 2, { preservesWhitespace: false }), plainEngine],
])('the engine types %s', (_, event, where, engine) => {
  expect(canInsertTypedText(event, where, engine)).toBe(false)
})
