/**
 * Runs a window request whose outcome nobody waits for: a refusal (showing a window is never granted) or a
 * failure (focus of a closed window) is dropped, whether it is thrown or comes back as a rejected promise.
 * @param {() => unknown} request
 */
export function quietly(request) {
  try {
    const answer = request()
    if (answer && typeof answer.then === 'function') answer.then(undefined, () => {})
  } catch {
    // ignored on purpose: the page shows nothing for a failed window request
  }
}
