import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The launcher embeds dist/ and serves it under its own scheme at "/": asset paths are root-absolute, the
// router uses the hash, and nothing is fetched from elsewhere at load time.
export default defineConfig({
  base: '/',
  plugins: [vue()],
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // the logo and the background stay files of their own rather than inline data
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
})
