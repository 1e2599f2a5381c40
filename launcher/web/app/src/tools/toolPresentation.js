// How a program card shows its status and a running download. Pure functions of the records the page keeps.

/** Whether a download can be removed: a program not shipped with the launcher that the native side found downloaded. */
export function canDeleteTool(entry, status) {
  if (!entry || entry.bundled === true) return false
  return status?.installed === true && status?.source === 'installed'
}

export function statusBadgeText(status) {
  if (status?.installed === true && status?.source === 'bundled') return '已内置'
  if (status?.installed === true) return '已下载'
  return '点击下载'
}

export function statusBadgeClass(status) {
  return status?.installed === true ? 'statusInstalled' : 'statusDownloadable'
}

/** The record's percent rounded and held to 0-100, or null when it has no finite percent. */
export function progressPercent(progress) {
  const percent = progress?.percent
  if (typeof percent !== 'number' || !Number.isFinite(percent)) return null
  return Math.min(100, Math.max(0, Math.round(percent)))
}

export function formatBytes(bytes) {
  if (bytes >= 1048576) return `${(bytes / 1048576).toFixed(1)}MB`
  if (bytes >= 1024) return `${Math.round(bytes / 1024)}KB`
  return `${bytes}B`
}

/** The text beside the bar: the percent, else the bytes received so far, else "连接中". */
export function progressText(progress) {
  const percent = progressPercent(progress)
  if (percent !== null) return `${percent}%`
  const downloaded = progress?.downloaded
  if (typeof downloaded === 'number' && downloaded > 0) return formatBytes(downloaded)
  return '连接中'
}

/** The card menu's items for a target entry and its status. */
export function toolMenuOptions(entry, status) {
  const options = [{ label: '创建开始菜单快捷方式', key: 'createShortcut' }]
  if (canDeleteTool(entry, status)) {
    options.push({ type: 'divider', key: 'deleteDivider' }, { label: '删除工具', key: 'deleteTool' })
  }
  return options
}
