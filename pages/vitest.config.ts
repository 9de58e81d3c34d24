import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __FEEDBACK_ORIGIN__: JSON.stringify('https://feedback.example.test') },
  test: {
    include: ['tests/unit/**/*.test.ts'],
    environment: 'node',
  },
});
