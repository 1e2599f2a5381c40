import { createApp } from 'vue'
import App from '../App.vue'
import { createAppRouter } from '../router.js'
import { startEntranceAnimations } from './entranceAnimations.js'

/** Creates the shell with its router and mounts it on "#app"; every window of the launcher runs this. */
export function mountAppShell(selector = '#app') {
  startEntranceAnimations()
  const router = createAppRouter()
  const app = createApp(App)
  app.use(router)
  app.mount(selector)
  return { app, router }
}
