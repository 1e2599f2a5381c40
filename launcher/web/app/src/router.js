import { createRouter, createWebHashHistory } from 'vue-router'

/**
 * The launcher's pages. `nested` pages show the sidebar; the update page fills its own window. Each page is a
 * module of its own, loaded with its style sheet on its first visit.
 */
export const appRoutes = [
  { path: '/', redirect: '/tools' },
  { path: '/tools', name: 'tools', meta: { nested: true }, component: () => import('./pages/Tools.vue') },
  { path: '/tools-web', name: 'toolsWeb', meta: { nested: true }, component: () => import('./pages/ToolsWeb.vue') },
  { path: '/chatroom', name: 'chatroom', meta: { nested: true }, component: () => import('./pages/ChatRoom.vue') },
  { path: '/update', name: 'update', meta: { nested: false }, component: () => import('./pages/update.vue') },
]

export function createAppRouter(history = createWebHashHistory()) {
  return createRouter({ history, routes: appRoutes })
}
