import 'animate.css/animate.compat.css'
import './styles/global.css'
import { mountAppShell } from '@larkspur/chrome'
import App from './App.vue'
import { createAppRouter } from './router.js'
import { startEntranceAnimations } from './shell/entranceAnimations.js'

mountAppShell(App, { router: createAppRouter(), beforeMount: startEntranceAnimations })
