/**
 * Long data addresses (a dropped or pasted picture embedded in the text) never reach the component's converter: it
 * takes several microseconds for each character of an address, so a 1 MB picture held the page for a minute when
 * it was inserted and seconds at every key typed next to it. The component is given a short stand-in for each
 * (a blob address of the same bytes, so the picture shows as before), and every text read back from it has the
 * data addresses again: the document, its drafts and its file hold them exactly as they were.
 *
 * A stand-in is made once per data address and kept while the page lives (undo steps may bring it back), so the
 * same text always gets the same stand-ins.
 *
 * @param {object} [options]
 * @param {number} [options.minLength] data addresses shorter than this are left in the text
 * @param {(address: string) => string | null} [options.standIn] makes the stand-in of a data address (null: none)
 */
export function embeddedPictures({ minLength = 10_000, standIn = blobAddress } = {}) {
  const addressOf = new Map()
  const standInOf = new Map()

  return {
    /** The text with its long data addresses replaced by their stand-ins. */
    shorten(text) {
      if (typeof text !== 'string' || text.length < minLength) return text
      return text.replace(DATA_ADDRESS, (address) => {
        if (address.length < minLength) return address
        let short = standInOf.get(address)
        if (short === undefined) {
          short = standIn(address)
          if (short === null) return address
          standInOf.set(address, short)
          addressOf.set(short, address)
        }
        return short
      })
    },
    /** The text with every stand-in replaced by its data address. */
    restore(text) {
      if (typeof text !== 'string' || addressOf.size === 0 || !text.includes('blob:')) return text
      return text.replace(STAND_IN, (short) => addressOf.get(short) ?? short)
    },
  }
}

// a data address in base64 (media type, parameters, then the base64 text)
const DATA_ADDRESS = /data:[\w.+-]+\/[\w.+-]+(?:;[\w.+-]+=[\w.+-]+)*;base64,[A-Za-z0-9+/]+={0,2}/g
const STAND_IN = /blob:[^\s)"'<>\]]+/g

/** A blob address of the bytes a base64 data address holds; null when the base64 text is not valid. */
function blobAddress(address) {
  const comma = address.indexOf(',')
  const type = address.slice(5, address.indexOf(';'))
  let binary
  try {
    binary = atob(address.slice(comma + 1))
  } catch {
    return null
  }
  const bytes = new Uint8Array(binary.length)
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index)
  return URL.createObjectURL(new Blob([bytes], { type }))
}
