// What the page shows for a request that failed, in the program's language. The HTTP facility fails with its own
// text (libcurl's among them) and the webview with its message; the page says what happened and keeps that text
// after it where it tells more.

/** A failure the page itself found before sending: its message is shown as it is. */
export class RequestRefused extends Error {}

const FACILITY_FAILURES = [
  [/^the request was cancelled$/, () => '请求已取消'],
  [/longer than 256 MiB/, () => '响应体超过 256 MiB，超出内存中可保存的大小，请求已停止'],
  [/^more than 10 redirects$/, () => '重定向超过 10 次，请求已停止'],
  [/^the redirect to .* is not allowed$/, (text) => `不允许重定向到该地址（${text}）`],
  [/^the scheme of .* is not supported$/, (text) => `地址必须以 http:// 或 https:// 开头（${text}）`],
  [/^invalid address/, (text) => `地址无效（${text}）`],
  [/out of memory/i, (text) => `请求头过长或请求过大，无法发送（${text}）`],
]

/**
 * The status text and the body text of a failed request.
 * @param {unknown} failure the facility's text, a RequestRefused, or an error the webview raised
 * @returns {{ status: string, body: string }}
 */
export function failureTexts(failure) {
  if (typeof failure === 'string') {
    const known = FACILITY_FAILURES.find(([pattern]) => pattern.test(failure))
    return { status: '请求失败', body: known ? known[1](failure) : `请求未能完成（${failure}）` }
  }
  const message = failure?.message || String(failure)
  if (failure instanceof RequestRefused) return { status: message, body: message }
  return { status: '请求未能发出', body: `请求未能发出（${message}）` }
}

const TOKEN = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/

/**
 * Why a list of request headers cannot be sent, in the program's language, or null when it can.
 * @param {[string, string][]} headers
 */
export function headerProblem(headers) {
  for (const [name, value] of headers) {
    if (!TOKEN.test(name)) return `请求头名称“${name}”无效：只能由英文字母、数字和 !#$%&'*+-.^_\`|~ 组成`
    if (/[\r\n\0]/.test(value)) return `请求头“${name}”的值不能含有换行或空字符`
    const wide = /[^\u0000-\u00ff]/u.exec(value)
    if (wide) return `请求头“${name}”的值含有不能发送的字符“${wide[0]}”：请求头的值只能使用 Latin-1 字符`
  }
  return null
}
