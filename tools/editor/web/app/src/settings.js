// Outside addresses of the editor. They are fixed when the front end is built, from these Vite variables (in
// the environment or in a `.env` file beside package.json), with placeholders when a variable is not set:
//
//   VITE_LARKSPUR_BLOG_SITE        the maker's blog that holds the help article (https)
//   VITE_LARKSPUR_HELP_ARTICLE     the help article's 32-digit hexadecimal id
//   VITE_LARKSPUR_DAILY_PICTURE    the daily-picture service; its path is "/api/v1"
//   VITE_LARKSPUR_SAMPLE_VIDEO     a sample MP4 file on a public video host
//   VITE_LARKSPUR_PLAYER_HOST      the host of a video site's embeddable player (its page is "/player.html")
//   VITE_LARKSPUR_PLAYER_AID, VITE_LARKSPUR_PLAYER_BVID, VITE_LARKSPUR_PLAYER_CID   the sample video's ids

const env = import.meta.env ?? {}

function setting(name, fallback) {
  const value = env[name]
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback
}

export const blogSite = setting('VITE_LARKSPUR_BLOG_SITE', 'https://blog.larkspur.example/')
export const helpArticleId = setting('VITE_LARKSPUR_HELP_ARTICLE', '9d4e1b7a2c6f48e3b0a5d7c9e2f1a3b8')
export const dailyPictureSite = setting('VITE_LARKSPUR_DAILY_PICTURE', 'https://picture.larkspur.example/')
export const sampleVideoAddress = setting('VITE_LARKSPUR_SAMPLE_VIDEO', 'https://video.larkspur.example/sample.mp4')
export const playerHost = setting('VITE_LARKSPUR_PLAYER_HOST', 'player.larkspur.example')
export const playerIds = {
  aid: setting('VITE_LARKSPUR_PLAYER_AID', '1'),
  bvid: setting('VITE_LARKSPUR_PLAYER_BVID', 'BV1xx411c7mD'),
  cid: setting('VITE_LARKSPUR_PLAYER_CID', '1'),
}

/** The help page: path "/blogpage", query key "blog" with the article's id. */
export function helpPageAddress(blog = blogSite, articleId = helpArticleId) {
  const url = new URL('/blogpage', blog)
  url.searchParams.set('blog', articleId)
  return url.href
}

/** The daily-picture service's address: path "/api/v1". */
export function dailyPictureAddress(site = dailyPictureSite) {
  return new URL('/api/v1', site).href
}

/**
 * The embeddable player's page on its host, naming the sample video. Always a secure address: a scheme-relative
 * one would take the editor's own scheme inside the program, where the player never loads.
 */
export function playerAddress(host = playerHost, ids = playerIds) {
  const query = new URLSearchParams({ isOutside: 'true', aid: ids.aid, bvid: ids.bvid, cid: ids.cid, p: '1' })
  return `https://${host}/player.html?${query}`
}
