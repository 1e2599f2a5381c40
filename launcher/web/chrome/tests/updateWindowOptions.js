// A complete option record (the launcher's update window) for the tests of the kit.
export const updateWindowOptions = Object.freeze({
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
