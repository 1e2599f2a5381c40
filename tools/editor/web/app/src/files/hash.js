const encoder = new TextEncoder()

/** The SHA-256 digest of a text's UTF-8 bytes as 64 lower-case hexadecimal digits (the webview's own digest). */
export async function sha256Hex(text) {
  const digest = await globalThis.crypto.subtle.digest('SHA-256', encoder.encode(String(text)))
  let hex = ''
  for (const byte of new Uint8Array(digest)) hex += byte.toString(16).padStart(2, '0')
  return hex
}
