/** `take` run once, on the first call; every call answers its result. */
export function onceTaken(take) {
  let taken = false
  let result
  return () => {
    if (!taken) {
      taken = true
      result = take()
    }
    return result
  }
}
