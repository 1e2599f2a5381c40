/** The update window: created hidden; its own page makes it visible with `show_main_window`. */
export const UPDATE_WINDOW_OPTIONS = Object.freeze({
  label: 'larkspurToolUpdate',
  title: 'LarkspurTool Update',
  url: '#/update',
  width: 900,
  height: 650,
  minWidth: 500,
  minHeight: 500,
  center: true,
  decorations: false,
  shadow: false,
  transparent: true,
  dragDropEnabled: true,
  visible: false,
  maximizable: true,
  resizable: true,
})
