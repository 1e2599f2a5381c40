import 'animate.css/animate.compat.css'
import './styles/global.css'
import { mountAppShell } from '@larkspur/chrome'
import App from './App.vue'
import { createAppRouter } from './router.js'
import { startEntranceAnimations } from './shell/entranceAnimations.js'

// Every window of the launcher runs this shell with its router.
mountAppShell(App, { router: createAppRouter(), beforeMount: startEntranceAnimations })
