import Vditor from 'vditor'
import 'vditor/dist/index.css'

/** Creates the Markdown component on the element with id "vditor". It is ready once its `after` has run. */
export function createVditor(options) {
  return new Vditor('vditor', options)
}

export { Vditor }
