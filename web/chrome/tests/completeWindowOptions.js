// A complete option record for the kit's tests: a hidden, resizable frameless window of a page of the program.
export const completeWindowOptions = Object.freeze({
  label: 'kitTestWindow',
  title: 'Kit Test',
  url: '#/kit-test',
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
