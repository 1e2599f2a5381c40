import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'

// One vitest run for the front ends of every program; tests that need a DOM say so with
// `// @vitest-environment jsdom` at their top.
export default defineConfig({
  plugins: [vue()],
  test: {
    include: ['**/*.test.js'],
    exclude: ['**/node_modules/**', '**/dist/**', 'build*/**', 'e2e/**'],
    environment: 'node',
    // The suite runs beside the end-to-end tests on a busy machine: a test fails on what it checks, not on time.
    testTimeout: 30_000,
  },
})
