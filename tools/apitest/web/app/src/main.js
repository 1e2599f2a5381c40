import 'animate.css/animate.compat.css'
import './styles/global.css'
import { createApp } from 'vue'
import App from './App.vue'
import { createAppRouter } from './router.js'
import { startEntranceAnimations } from './shell/entranceAnimations.js'

startEntranceAnimations()
createApp(App).use(createAppRouter()).mount('#app')
