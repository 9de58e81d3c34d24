// Opens the built pages in Debian's Chromium with a test bridge that forwards every command to a NativeStub.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { NativeStub } from './native-stub';
import { serve_directory, type StaticServer } from './static-server';

export const FEEDBACK_ORIGIN = 'https://feedback.vortixa.test';
const BUNDLE = path.resolve(fileURLToPath(new URL('../../../test-dist', import.meta.url)));

export const CHROMIUM_FLAGS = [
  // The pages load favicons from the addresses of URL actions, and a page's load event waits for them: off the
  // network a lookup now and then hangs for seconds (a load once took over 15). Every name but the local server's
  // fails at once instead; routed addresses (the feedback origin) are answered before any lookup.
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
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
  /// Waits until the page listens to each of `events`: a page subscribes in an effect after its first render, and
  /// an event sent before that is lost, as it would be in the desktop application.
  until_listening(...events: string[]): Promise<void>;
}

interface PageEntry {
  page: Page;
  key: string;
  pooled: boolean;
  in_use: boolean;
  stub: NativeStub;
}

const LABELS = ['main', 'gesture-overlay', 'scratchpad', 'screen-drawing-toolbar'];
const PLATFORMS = ['', 'MacIntel', 'Linux x86_64', 'Win32'];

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
  private readonly pool: PageEntry[] = [];
  private pages: PageEntry[] = [];
  private loads = 0;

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

  private async new_page(context: BrowserContext, key: string, pooled: boolean): Promise<PageEntry> {
    const page = await context.newPage();
    const entry: PageEntry = { page, key, pooled, in_use: false, stub: new NativeStub() };
    page.setDefaultTimeout(15000);
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    await page.exposeFunction('__vortixaStubInvoke', (command: string, args: Record<string, unknown>) =>
      entry.stub.handle(command, args),
    );
    await page.addInitScript(
      ({ labels, flags, platforms }) => {
        const match = /[?&]vt=(\d+)\.(\d+)\.(\d+)\.(-?\d+)/.exec(window.location.search);
        if (!match) return;
        const label = labels[Number(match[2])]!;
        const preview = match[3] === '1';
        const platform = platforms[Number(match[4])];
        if (platform) Object.defineProperty(Navigator.prototype, 'platform', { get: () => platform });
        const flag = flags[label];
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
          __vortixaListening: (event: string) => (listeners.get(event)?.size ?? 0) > 0,
        });
      },
      { labels: LABELS, flags: FLAGS, platforms: PLATFORMS },
    );
    return entry;
  }

  /// Hands the pages of the previous test back to the pool, with their local storage and routes cleared.
  async close_pages(): Promise<void> {
    for (const entry of this.pages.splice(0)) {
      await entry.page.evaluate(() => window.localStorage.clear()).catch(() => undefined);
      if (entry.pooled) {
        await entry.page.unrouteAll({ behavior: 'ignoreErrors' }).catch(() => undefined);
        await entry.page.goto('about:blank').catch(() => undefined);
        entry.in_use = false;
      } else {
        await entry.page.close().catch(() => undefined);
      }
    }
  }

  /// Opens the bundle in a page whose bridge answers from `stub`. Pages are reused between tests (a new
  /// page costs a renderer process); `fresh` asks for a page of its own, for tests that change the page itself.
  async open(options: PageOptions & { fresh?: boolean } = {}, stub = new NativeStub()): Promise<OpenedPage> {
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
    let entry = options.fresh ? undefined : this.pool.find((e) => e.key === key && !e.in_use);
    if (!entry) {
      entry = await this.new_page(context, key, !options.fresh);
      if (!options.fresh) this.pool.push(entry);
    }
    entry.in_use = true;
    entry.stub = stub;
    this.pages.push(entry);
    const page = entry.page;
    // The page's init script reads the window it plays from the query: label, preview and platform by index.
    const query = [
      ++this.loads,
      LABELS.indexOf(window_label),
      options.preview ? 1 : 0,
      PLATFORMS.indexOf(options.platform ?? ''),
    ].join('.');
    await page.goto(`${this.server!.url}${options.path ?? '/index.html'}?vt=${query}`);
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
      until_listening: async (...events) => {
        await run_until(
          () =>
            page.evaluate(
              (names) => names.every((name) => (window as unknown as { __vortixaListening: (e: string) => boolean }).__vortixaListening(name)),
              events,
            ),
          { message: `listeners of ${events.join(', ')}` },
        );
      },
    };
  }
}

/// Resolves once the page has rendered two more frames: everything an event handled before this call scheduled
/// for its next frame (a render through requestAnimationFrame, and the effects it runs) has happened by then.
/// A test that checks that something did not happen waits for this instead of sleeping.
export async function rendered(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve)))));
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
