// The maker's addresses. They are fixed when the front end is built, from these Vite variables (in the
// environment or in a `.env` file beside package.json), with placeholders when a variable is not set:
//
//   VITE_LARKSPUR_DOWNLOAD_BASE   tool downloads; its path is "/LarkspurTool/download-tools"
//   VITE_LARKSPUR_TOOLS_SITE      the online tools site shown on "Tools Web"
//   VITE_LARKSPUR_NAS_PORTAL      the NAS portal shown on "MyNas"
//   VITE_LARKSPUR_BLOG_SITE       the blog that holds the update article
//   VITE_LARKSPUR_UPDATE_ARTICLE  the update article's 32-digit hexadecimal id
//   VITE_LARKSPUR_SITE_DOMAIN     the maker's web site, linked from the About box as bare domain and www host
//
// The download base can also be changed at run time, without a rebuild: when the web storage of the launcher's
// pages holds the key "larkspur.downloadBase" with an http(s) address, that address is the base (a tester or a
// user sets it from the developer console: localStorage.setItem("larkspur.downloadBase", "http://127.0.0.1:8080/LarkspurTool/download-tools")).
// Removing the key returns to the built-in base. Anything in the key that is not an http(s) address is ignored.

const env = import.meta.env ?? {}

function setting(name, fallback) {
  const value = env[name]
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback
}

export const DOWNLOAD_BASE_STORAGE_KEY = 'larkspur.downloadBase'

export const builtDownloadBase = setting(
  'VITE_LARKSPUR_DOWNLOAD_BASE',
  'https://downloads.larkspur.example/LarkspurTool/download-tools',
)
export const toolsSite = setting('VITE_LARKSPUR_TOOLS_SITE', 'https://tools.larkspur.example/')
export const nasPortal = setting('VITE_LARKSPUR_NAS_PORTAL', 'https://nas.larkspur.example/')
export const blogSite = setting('VITE_LARKSPUR_BLOG_SITE', 'https://blog.larkspur.example/')
export const updateArticleId = setting('VITE_LARKSPUR_UPDATE_ARTICLE', '5f3c2a9e8b7d41c6a0e9d2b4c8f1a7e3')
export const siteDomain = setting('VITE_LARKSPUR_SITE_DOMAIN', 'larkspur.example')

/** The name of the desktop webview framework the suite runs on, shown in the About box's footer. */
export const frameworkName = 'Larkspur Frame'

export function isHttpAddress(text) {
  if (typeof text !== 'string') return false
  try {
    const url = new URL(text)
    return (url.protocol === 'https:' || url.protocol === 'http:') && url.host !== ''
  } catch {
    return false
  }
}

function readStorage(storage, key) {
  try {
    return storage?.getItem(key) ?? null
  } catch {
    return null // storage can be unavailable (blocked, or not a browser at all)
  }
}

/**
 * The base address of tool downloads: the run-time override from web storage when it holds an http(s) address,
 * else the built-in base.
 * @param {Storage} [storage]
 */
export function toolDownloadBase(storage = globalThis.localStorage) {
  const override = readStorage(storage, DOWNLOAD_BASE_STORAGE_KEY)
  return override !== null && isHttpAddress(override.trim()) ? override.trim() : builtDownloadBase
}

/**
 * The sandbox of the frames that show the maker's pages. The framed site keeps its scripts, forms, pop-ups and its
 * own origin (so its log-ins and storage work), but may not navigate the launcher's window: without
 * "allow-top-navigation" a click inside the frame cannot replace the launcher's page with the remote one.
 */
export const FRAMED_PAGE_SANDBOX = 'allow-scripts allow-forms allow-popups allow-same-origin'

/** The online tools site at its root path with the query "theme=light". */
export function toolsWebAddress(site = toolsSite) {
  const url = new URL('/', site)
  url.search = 'theme=light'
  return url.href
}

/** The NAS portal at its root path. */
export function nasPortalAddress(portal = nasPortal) {
  return new URL('/', portal).href
}

/** The update article: path "/word", query key "blog" with the article's id. */
export function updateArticleAddress(blog = blogSite, articleId = updateArticleId) {
  const url = new URL('/word', blog)
  url.searchParams.set('blog', articleId)
  return url.href
}

/** The About box's two links: the bare domain and its www host, each link's text being its address. */
export function aboutLinks(domain = siteDomain) {
  const bare = domain.replace(/^www\./, '')
  return [`https://${bare}`, `https://www.${bare}`]
}
