import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The API tester embeds dist/ and serves it under its own scheme at "/": asset paths are root-absolute, the
// router uses the hash, and nothing is fetched from elsewhere at load time. The page is a chunk of its own
// ("ApiTest"), loaded with its style sheet and the JSON editor's icon sheet on first use.
export default defineConfig({
  base: '/',
  plugins: [vue()],
  server: { port: 1431, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // the JSON editor's icon sheet stays a file of its own rather than inline data
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
})
