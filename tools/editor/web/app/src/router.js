import { createRouter, createWebHashHistory } from 'vue-router'

/** The editor's pages, each loaded with its style sheet on its first visit. */
export const appRoutes = [
  { path: '/', redirect: '/editor' },
  { path: '/editor', name: 'editor', component: () => import('./pages/Editor.vue') },
  { path: '/editorpreview', name: 'editorpreview', component: () => import('./pages/EditorPreview.vue') },
]

export function createAppRouter(history = createWebHashHistory()) {
  return createRouter({ history, routes: appRoutes })
}
