// The Tools page's notices: kind, title and how long each stays before it closes by itself.

export const NOTICE_DURATION_MS = Object.freeze({
  launchFailed: 3000,
  downloadFinished: 3000,
  downloadFailed: 5000,
  shortcutMade: 3000,
  shortcutFailed: 3500,
  toolDeleted: 3000,
  deleteFailed: 4000,
})

export const SHORTCUT_FAILED_FALLBACK_TEXT = '快捷方式创建失败，请确认工具已下载或安装后重试'

/** The text of a rejection: the native side rejects with a text; anything else is turned into one. */
export function rejectionText(error) {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  if (error === null || error === undefined) return ''
  return String(error)
}

/**
 * Makes the notice functions on top of the component library's notification service. Every notice stays open
 * while the pointer rests on it.
 * @param {{ create: (options: object) => unknown }} notification
 */
export function toolNotices(notification) {
  const show = (type, title, content, duration) =>
    notification.create({ type, title, content, duration, keepAliveOnHover: true })
  return {
    launchFailed: (error) => show('error', '工具启动失败', rejectionText(error), NOTICE_DURATION_MS.launchFailed),
    downloadFinished: (entry) =>
      show('success', '工具下载完成', `${entry.name} 已保存到安装目录 tools 文件夹`, NOTICE_DURATION_MS.downloadFinished),
    downloadFailed: () => show('error', '工具下载失败', '下载失败，请重试', NOTICE_DURATION_MS.downloadFailed),
    shortcutMade: (entry, answer) => {
      const path = answer?.path
      const content = typeof path === 'string' && path !== '' ? path : entry.name
      show('success', '已创建快捷方式到开始菜单', content, NOTICE_DURATION_MS.shortcutMade)
    },
    shortcutFailed: (error) =>
      show(
        'warning',
        '无法创建快捷方式',
        rejectionText(error) || SHORTCUT_FAILED_FALLBACK_TEXT,
        NOTICE_DURATION_MS.shortcutFailed,
      ),
    toolDeleted: (entry) => show('success', '工具已删除', `${entry.name} 已恢复为下载状态`, NOTICE_DURATION_MS.toolDeleted),
    deleteFailed: (error) => show('error', '工具删除失败', rejectionText(error), NOTICE_DURATION_MS.deleteFailed),
  }
}
