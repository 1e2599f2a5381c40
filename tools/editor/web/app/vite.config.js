import { createReadStream, cpSync, existsSync, statSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, extname, join, normalize, resolve } from 'node:path'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The editor embeds dist/ and serves it under its own scheme at "/": asset paths are root-absolute and the
// router uses the hash. The Markdown component loads its scripts, style sheets and pictures from "/dist/" on
// the program's own origin, so the build places the component's resources there (dist/dist/js, css, images).

const require = createRequire(import.meta.url)
const vditorDist = join(dirname(require.resolve('vditor/package.json')), 'dist')
const RESOURCE_FOLDERS = ['js', 'css', 'images']
const TYPES = { '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json' }

function vditorResources() {
  let outDir = 'dist'
  return {
    name: 'larkspur-vditor-resources',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir)
    },
    // the development server answers "/dist/..." from the package, as the program does from its embedded files
    configureServer(server) {
      server.middlewares.use('/dist', (req, res, next) => {
        const file = normalize(join(vditorDist, decodeURIComponent(req.url.split('?')[0])))
        const inside = RESOURCE_FOLDERS.some((folder) => file.startsWith(join(vditorDist, folder) + '/'))
        if (!inside || !existsSync(file) || !statSync(file).isFile()) return next()
        res.setHeader('Content-Type', TYPES[extname(file)] ?? 'application/octet-stream')
        createReadStream(file).pipe(res)
      })
    },
    closeBundle() {
      for (const folder of RESOURCE_FOLDERS) {
        cpSync(join(vditorDist, folder), join(outDir, 'dist', folder), { recursive: true })
      }
    },
  }
}

export default defineConfig({
  base: '/',
  plugins: [vue(), vditorResources()],
  server: { port: 1430, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // the 32 x 32 logo is small enough to travel inline in the pages' shared script
    assetsInlineLimit: 4096,
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
})
