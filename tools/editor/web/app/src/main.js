import './styles/global.css'
import { mountAppShell } from '@larkspur/chrome'
import App from './App.vue'
import { createAppRouter } from './router.js'

mountAppShell(App, { router: createAppRouter() })
