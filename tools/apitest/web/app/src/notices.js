// The page's notices: a kind, a text and how long each stays (milliseconds). Every notice stays open while the
// pointer rests on it; the App shell's notification provider shows them, so a notice outlives the page.

export const NOTICES = Object.freeze({
  storageReset: ['warning', 'API缓存数据异常，已重置', 2500],
  alreadySaved: ['warning', '已经保存过了', 1500],
  saved: ['success', '保存成功', 1500],
  saveFailed: ['error', '保存失败', 3000],
  emptyAddress: ['warning', '地址不能为空', 2500],
  addressWithoutScheme: ['warning', '地址必须以 http:// 或 https:// 开头', 2500],
  textTooLong: ['warning', '内容过长：输入框最多容纳 524,288 个字符，未粘贴', 3000],
  jsonParseFailed: ['warning', 'JSON解析失败，已显示原始文本', 2500],
  noSocketAddress: ['warning', '请输入 ws:// 或 wss:// 地址', 2500],
  socketNotConnected: ['warning', 'WebSocket 未连接', 2000],
  imageAddressCopied: ['success', '图片地址已复制', 1500],
})

/**
 * The notice functions on top of the component library's notification service: `notify.saved()` and so on; a
 * reason given to one follows its text (`notify.saveFailed('本地存储空间已满')`).
 * @param {{ create: (options: object) => unknown }} notification
 */
export function pageNotices(notification) {
  const notify = {}
  for (const [name, [type, content, duration]] of Object.entries(NOTICES)) {
    notify[name] = (reason) =>
      notification.create({ type, content: reason ? `${content}：${reason}` : content, duration, keepAliveOnHover: true })
  }
  return notify
}
