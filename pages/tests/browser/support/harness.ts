// Opens the built pages in Debian's Chromium with a test bridge that forwards every command to a NativeStub.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { NativeStub } from './native-stub';
import { serve_directory, type StaticServer } from './static-server';

export const FEEDBACK_ORIGIN = 'https://feedback.vortixa.test';
const BUNDLE = path.resolve(fileURLToPath(new URL('../../../test-dist', import.meta.url)));

export const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export interface PageOptions {
  /// Window flag and bridge label; "main" mounts the settings page.
  window?: 'main' | 'gesture-overlay' | 'scratchpad' | 'screen-drawing-toolbar';
  /// No bridge at all: the page runs in preview mode.
  preview?: boolean;
  platform?: string;
  color_scheme?: 'light' | 'dark';
  reduced_motion?: boolean;
  viewport?: { width: number; height: number };
  path?: string;
  locale?: string;
}

export interface OpenedPage {
  page: Page;
  context: BrowserContext;
  stub: NativeStub;
  /// Sends a native event to the page, as the desktop application does to all windows.
  emit(event: string, payload?: unknown): Promise<void>;
}

const FLAGS: Record<string, string> = {
  'gesture-overlay': '__VORTIXA_OVERLAY__',
  scratchpad: '__VORTIXA_SCRATCHPAD__',
  'screen-drawing-toolbar': '__VORTIXA_DRAWING_TOOLBAR__',
};

export class Harness {
  private browser: Browser | null = null;
  private server: StaticServer | null = null;
  // Contexts are shared by pages with the same settings (a new context costs more than a new page); every
  // page is closed before the next test opens its own, so no state leaks except local storage.
  private readonly contexts = new Map<string, BrowserContext>();
  private pages: Page[] = [];

  get url(): string {
    return this.server!.url;
  }

  async start(): Promise<void> {
    this.server = await serve_directory(BUNDLE, FEEDBACK_ORIGIN);
    this.browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_FLAGS });
  }

  async stop(): Promise<void> {
    for (const context of this.contexts.values()) await context.close().catch(() => undefined);
    this.contexts.clear();
    await this.browser?.close();
    await this.server?.close();
  }

  /// Closes the pages the previous test opened and forgets the local storage of the shared contexts.
  async close_pages(): Promise<void> {
    for (const page of this.pages.splice(0)) {
      await page.evaluate(() => window.localStorage.clear()).catch(() => undefined);
      await page.close().catch(() => undefined);
    }
  }

  async open(options: PageOptions = {}, stub = new NativeStub()): Promise<OpenedPage> {
    const window_label = options.window ?? 'main';
    const settings = {
      viewport: options.viewport ?? { width: 920, height: 620 },
      colorScheme: options.color_scheme ?? 'light',
      reducedMotion: options.reduced_motion ? 'reduce' : 'no-preference',
      locale: options.locale ?? 'en-US',
    } as const;
    const key = JSON.stringify(settings);
    let context = this.contexts.get(key);
    if (!context) {
      context = await this.browser!.newContext(settings);
      this.contexts.set(key, context);
    }
    const page = await context.newPage();
    this.pages.push(page);
    page.setDefaultTimeout(4000);
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    if (!options.preview) {
      await page.exposeFunction('__vortixaStubInvoke', (command: string, args: Record<string, unknown>) =>
        stub.handle(command, args),
      );
    }
    await page.addInitScript(
      ({ label, flag, preview, platform }) => {
        if (platform) Object.defineProperty(Navigator.prototype, 'platform', { get: () => platform });
        if (flag) (window as unknown as Record<string, unknown>)[flag] = true;
        if (preview) return;
        const listeners = new Map<string, Set<(payload: unknown) => void>>();
        const invoke = (window as unknown as { __vortixaStubInvoke: (c: string, a: unknown) => Promise<{ ok: boolean; value?: unknown; error?: string }> }).__vortixaStubInvoke;
        Object.assign(window, {
          __VORTIXA_IPC__: {
            label,
            invoke: async (command: string, args?: Record<string, unknown>) => {
              const answer = await invoke(command, args ?? {});
              if (!answer.ok) throw answer.error;
              return answer.value;
            },
            listen: (event: string, handler: (payload: unknown) => void) => {
              if (!listeners.has(event)) listeners.set(event, new Set());
              listeners.get(event)!.add(handler);
              return () => listeners.get(event)?.delete(handler);
            },
          },
          __vortixaEmit: (event: string, payload: unknown) => {
            for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
          },
          __vortixaListenerCount: (event: string) => listeners.get(event)?.size ?? 0,
        });
      },
      {
        label: window_label,
        flag: FLAGS[window_label] ?? null,
        preview: options.preview ?? false,
        platform: options.platform ?? null,
      },
    );
    await page.goto(`${this.server!.url}${options.path ?? '/index.html'}`);
    return {
      page,
      context,
      stub,
      emit: async (event, payload = null) => {
        await page.evaluate(
          ([name, value]) => (window as unknown as { __vortixaEmit: (e: string, p: unknown) => void }).__vortixaEmit(name as string, value),
          [event, payload] as const,
        );
      },
    };
  }
}

/// Polls until the predicate holds; fails with the last error or value otherwise.
export async function run_until<T>(
  predicate: () => T | Promise<T>,
  { timeout = 5000, interval = 25, message = 'condition' }: { timeout?: number; interval?: number; message?: string } = {},
): Promise<T> {
  const deadline = Date.now() + timeout;
  let last: unknown;
  for (;;) {
    try {
      const value = await predicate();
      if (value) return value;
      last = value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${message}: ${String(last)}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}
