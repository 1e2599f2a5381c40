// Ids for the API tester's entries and preview windows and the editor's file rows: two random decimal digits
// followed by the millisecond clock, read as one decimal number and written in base 36. At most 15 decimal digits,
// so the number is exact in a double; ids are 8 to 10 characters long.
export function newEntryId(random = Math.random, now = Date.now) {
  return Number(twoRandomDigits(random()) + String(now())).toString(36)
}

// The first two digits after "0." of the number's decimal text; a very small number, whose text is written with
// an exponent, is read in its fixed form.
function twoRandomDigits(value) {
  const text = String(value)
  const fixed = text.includes('e') ? value.toFixed(20) : text
  return fixed.slice(2, 4).padEnd(2, '0')
}
