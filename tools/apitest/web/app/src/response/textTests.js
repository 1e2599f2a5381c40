/** The text begins, after white space, with "[" or "{". */
export function looksLikeJson(value) {
  return typeof value === 'string' && /^\s*[[{]/.test(value)
}

/** The text begins, after white space, with a doctype for HTML or an html, head or body tag. */
export function looksLikeHtml(value) {
  return typeof value === 'string' && /^\s*(<!doctype html|<html|<head|<body)/i.test(value)
}

/** The text is an http or https address. */
export function isHttpUrl(value) {
  return typeof value === 'string' && /^https?:\/\//i.test(value)
}
