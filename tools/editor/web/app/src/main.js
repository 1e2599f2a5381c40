import './styles/global.css'
import { createApp } from 'vue'
import App from './App.vue'
import { createAppRouter } from './router.js'

const app = createApp(App)
app.use(createAppRouter())
app.mount('#app')
