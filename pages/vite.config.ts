import preact from '@preact/preset-vite';
import { gzipSync } from 'node:zlib';
import { defineConfig, loadEnv, type Plugin } from 'vite';

const SCRIPT_BUDGET_BYTES = 60 * 1024;

/// Fails the build when the scripts together grow past the budget (gzip-compressed).
function script_budget(): Plugin {
  return {
    name: 'vortixa-script-budget',
    apply: 'build',
    generateBundle(_options, bundle) {
      let total = 0;
      for (const chunk of Object.values(bundle)) {
        if (chunk.type === 'chunk') total += gzipSync(chunk.code, { level: 9 }).length;
      }
      if (total > SCRIPT_BUDGET_BYTES) {
        this.error(`scripts are ${(total / 1024).toFixed(1)} KB gzip, over the ${SCRIPT_BUDGET_BYTES / 1024} KB budget`);
      }
    },
  };
}

/// The feedback service is one HTTPS origin fixed at build time (the native build writes the same origin into
/// its content-security policy). Plain HTTP is accepted only for a loopback host, for local testing.
function feedback_origin(value: string | undefined): string {
  if (!value) return '';
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`VORTIXA_FEEDBACK_ORIGIN is not a URL: ${value}`);
  }
  const loopback = ['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname);
  if (url.protocol !== 'https:' && !(url.protocol === 'http:' && loopback)) {
    throw new Error(`VORTIXA_FEEDBACK_ORIGIN must be an https origin: ${value}`);
  }
  return url.origin;
}

export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, process.cwd(), 'VORTIXA_');
  const origin = feedback_origin(process.env.VORTIXA_FEEDBACK_ORIGIN ?? env.VORTIXA_FEEDBACK_ORIGIN);
  return {
    base: './',
    plugins: [preact(), script_budget()],
    define: {
      __FEEDBACK_ORIGIN__: JSON.stringify(origin),
    },
    build: {
      outDir: 'dist',
      emptyOutDir: true,
      target: 'es2020',
      assetsInlineLimit: 0,
      modulePreload: { polyfill: false },
      reportCompressedSize: true,
    },
  };
});
