// Addresses fixed when the front end is built, from Vite variables (in the environment or in a `.env` file
// beside package.json), with a placeholder when a variable is not set:
//
//   VITE_LARKSPUR_TOOLS_SITE   the online tools site (the launcher's "Tools Web" reads the same variable); its host
//                              serves the demo entry's endpoint, https://<host>/oil

const env = import.meta.env ?? {}

function setting(name, fallback) {
  const value = env[name]
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback
}

export const toolsSite = setting('VITE_LARKSPUR_TOOLS_SITE', 'https://tools.larkspur.example/')

/** The demo entry's address: scheme https, the tools site's host, path "/oil". */
export function demoApiUrl(site = toolsSite) {
  return `https://${new URL(site).host}/oil`
}

/** The sample address in the WebSocket placeholder: a public echo service. */
export const SOCKET_ECHO_SAMPLE = 'wss://echo.websocket.org'
