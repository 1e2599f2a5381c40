// The ids and names a document's markup gives its elements carry a prefix of their own: no lookup of the page or
// of the Markdown component by id or name (its "script already loaded" markers, the page's elements, the
// document's named properties) ever finds an element of a document. Links within the document follow the prefix.

export const USER_CONTENT_PREFIX = 'user-content-'

function prefixed(value) {
  return value.startsWith(USER_CONTENT_PREFIX) ? value : USER_CONTENT_PREFIX + value
}

/** Prefixes the id and the name of each of the elements, and of every element inside them. */
export function prefixIdsWithin(elements) {
  for (const element of elements) {
    for (const named of [element, ...element.querySelectorAll('[id], [name]')]) {
      for (const attribute of ['id', 'name']) {
        const value = named.getAttribute(attribute)
        if (value) named.setAttribute(attribute, prefixed(value))
      }
    }
  }
}

/**
 * Makes the links to places in the document ("#Section", a footnote, a table of contents' entries) name the
 * prefixed ids. For markup that is only shown: in the editing area a link's address is the document's text.
 */
export function prefixFragmentLinks(root) {
  for (const link of root.querySelectorAll('a[href^="#"]')) {
    const fragment = link.getAttribute('href').slice(1)
    if (fragment) link.setAttribute('href', '#' + prefixed(fragment))
  }
  for (const entry of root.querySelectorAll('[data-target-id]')) {
    const target = entry.getAttribute('data-target-id')
    if (target) entry.setAttribute('data-target-id', prefixed(target))
  }
}
