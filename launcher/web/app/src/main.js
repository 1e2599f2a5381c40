import 'animate.css/animate.compat.css'
import './styles/global.css'
import { mountAppShell } from './shell/mountAppShell.js'

mountAppShell()
