import { createRouter, createWebHashHistory } from 'vue-router'

/** One page; any other path shows the shell with an empty page area. */
export const appRoutes = [
  { path: '/', redirect: '/apitest' },
  { path: '/apitest', name: 'apitest', component: () => import('./pages/ApiTest.vue') },
]

export function createAppRouter(history = createWebHashHistory()) {
  return createRouter({ history, routes: appRoutes })
}
