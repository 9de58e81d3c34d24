import { defineConfig } from 'vitest/config';

// The page tests drive Debian's Chromium against the built bundle; one file at a time keeps the shared
// machine responsive.
export default defineConfig({
  define: { __FEEDBACK_ORIGIN__: JSON.stringify('https://feedback.vortixa.test') },
  test: {
    include: ['tests/browser/**/*.browser.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 20000,
    hookTimeout: 30000,
  },
});
