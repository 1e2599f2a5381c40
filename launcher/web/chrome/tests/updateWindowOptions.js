// A complete option record for the tests of the kit: the launcher's update window.
export { UPDATE_WINDOW_OPTIONS as updateWindowOptions } from '../../app/src/shell/updateWindowOptions.js'
