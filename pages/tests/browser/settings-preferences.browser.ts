import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { FeedbackService } from './support/feedback-service';
import { CommandError, NativeStub } from './support/native-stub';
import { Harness, run_until, type OpenedPage } from './support/harness';

const harness = new Harness();
const feedback = new FeedbackService();
beforeAll(async () => {
  await harness.start();
  await feedback.start();
});
afterEach(() => harness.close_pages());
afterAll(async () => {
  await harness.stop();
  await feedback.stop();
});

const toast_text = (page: Page) =>
  page.evaluate(() => document.querySelector('[data-testid="toast"] .toast-message')?.textContent ?? null);

async function open_view(view: 'Settings' | 'Tools', stub = new NativeStub(), options: Parameters<Harness['open']>[0] = {}): Promise<OpenedPage> {
  const opened = await harness.open(options, stub);
  await run_until(() => opened.page.locator('.binding-card').first().isVisible(), { timeout: 10000 });
  await opened.page.getByRole('button', { name: view, exact: true }).click();
  await run_until(() => opened.page.getByRole('heading', { name: view, level: 1 }).isVisible());
  return opened;
}

describe('preferences', () => {
  it('saves each trigger, precision, trail and appearance control with the right command and arguments', async () => {
    const { page, stub } = await open_view('Settings');
    await page.getByLabel('Trigger: Modifier').selectOption('alt');
    await run_until(() => stub.calls_of('save_trigger').length === 1);
    expect(stub.calls_of('save_trigger')[0]).toEqual({
      trigger: { mouseButton: 'right', modifiers: ['alt'], minimumDistance: 12, matchThreshold: 0.75, showTrail: true },
    });
    // The native side stores "alt" as "option"; the control keeps showing Alt.
    await run_until(async () => (await page.getByLabel('Trigger: Modifier').inputValue()) === 'alt');
    expect(stub.config.trigger.modifiers).toEqual(['option']);

    await page.getByRole('radio', { name: 'Precise' }).click();
    await run_until(() => stub.calls_of('save_trigger').length === 2);
    expect((stub.calls_of('save_trigger')[1]!.trigger as { matchThreshold: number }).matchThreshold).toBe(0.85);
    await page.getByRole('radio', { name: 'Precise' }).press('ArrowRight');
    await run_until(() => stub.calls_of('save_trigger').length === 3);
    expect((stub.calls_of('save_trigger')[2]!.trigger as { matchThreshold: number }).matchThreshold).toBe(0.65);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Relaxed');

    await page.getByRole('switch', { name: 'Show Gesture Trail' }).click();
    await run_until(() => stub.calls_of('save_trigger').length === 4);
    expect((stub.calls_of('save_trigger')[3]!.trigger as { showTrail: boolean }).showTrail).toBe(false);

    await page.getByRole('radio', { name: 'Auto' }).click();
    expect(stub.calls_of('save_appearance')).toEqual([]);
    await page.getByRole('radio', { name: 'Dark' }).click();
    await run_until(() => stub.calls_of('save_appearance').length === 1);
    expect(stub.calls_of('save_appearance')[0]).toEqual({ appearance: 'dark' });
  });

  it.each([
    ['light', 'dark', 'rgb(241, 245, 249)'],
    ['dark', 'light', 'rgb(15, 23, 42)'],
    ['auto', 'dark', 'rgb(15, 23, 42)'],
    ['auto', 'light', 'rgb(241, 245, 249)'],
  ] as const)('paints the %s appearance on a %s system with its palette', async (appearance, system, background) => {
    const stub = new NativeStub();
    stub.config.appearance = appearance;
    const { page } = await harness.open({ color_scheme: system }, stub);
    await run_until(() => page.locator('.binding-card').first().isVisible(), { timeout: 10000 });
    const colours = await page.evaluate(() => {
      const style = (selector: string) => getComputedStyle(document.querySelector(selector)!);
      return { background: style('body').backgroundColor, card: style('.binding-card').backgroundColor };
    });
    expect(colours.background).toBe(background);
    expect(colours.card).toBe(background === 'rgb(15, 23, 42)' ? 'rgb(30, 41, 59)' : 'rgb(255, 255, 255)');
  });

  it('builds a change made before the previous one was answered on that one, not on what the page showed', async () => {
    const stub = new NativeStub();
    // The native side has written the file but its answer reaches the page only after the second change was made.
    let answer_first!: () => void;
    const first_answered = new Promise<void>((resolve) => (answer_first = resolve));
    stub.override('save_trigger', async (args) => {
      const first = stub.calls_of('save_trigger').length === 1;
      stub.config.trigger = { ...(args.trigger as typeof stub.config.trigger) };
      const config = JSON.parse(JSON.stringify(stub.config)) as typeof stub.config;
      if (first) await first_answered;
      return config;
    });
    const { page } = await open_view('Settings', stub);
    await page.getByLabel('Trigger: Mouse Button').selectOption('middle');
    await run_until(() => stub.calls_of('save_trigger').length === 1);
    await page.getByLabel('Trigger: Modifier').selectOption('alt');
    answer_first();
    await run_until(() => stub.calls_of('save_trigger').length === 2, { timeout: 5000 });
    expect(stub.calls_of('save_trigger')[1]).toMatchObject({ trigger: { mouseButton: 'middle', modifiers: ['alt'] } });
    await run_until(() => stub.config.trigger.modifiers.length === 1);
    expect(stub.config.trigger).toMatchObject({ mouseButton: 'middle', modifiers: ['alt'] });
    await run_until(async () => (await page.getByLabel('Trigger: Mouse Button').inputValue()) === 'middle');
    expect(await page.getByLabel('Trigger: Modifier').inputValue()).toBe('alt');
  });

  it('offers the side buttons and Super for the trigger', async () => {
    const { page, stub } = await open_view('Settings');
    const button = page.getByLabel('Trigger: Mouse Button');
    expect(await button.locator('option').allTextContents()).toEqual(['Right Button', 'Middle Button', 'Back Side Button', 'Forward Side Button']);
    await button.selectOption('back');
    await run_until(() => stub.calls_of('save_trigger').length === 1);
    expect(stub.calls_of('save_trigger')[0]).toMatchObject({ trigger: { mouseButton: 'back' } });
    await page.getByLabel('Trigger: Modifier').selectOption({ label: 'Super' });
    await run_until(() => stub.calls_of('save_trigger').length === 2);
    expect(stub.calls_of('save_trigger')[1]).toMatchObject({ trigger: { mouseButton: 'back', modifiers: ['win'] } });
    // Stored as "command", shown as Super again.
    await run_until(async () => (await page.getByLabel('Trigger: Modifier').inputValue()) === 'win');
    expect(await button.inputValue()).toBe('back');
  });

  it('shows "triggerConflict" translated and keeps the stored values', async () => {
    const stub = new NativeStub();
    stub.config.language = 'zh';
    const { page } = await harness.open({}, stub);
    await run_until(() => page.locator('.binding-card').first().isVisible(), { timeout: 10000 });
    await page.getByRole('button', { name: '设置' }).click();
    const modifier = page.getByLabel('触发方式: 修饰键');
    await modifier.selectOption('shift');
    await run_until(async () => (await toast_text(page)) === '手势触发方式与仅绘制触发方式不能相同。');
    expect(stub.calls_of('save_trigger')).toHaveLength(1);
    await run_until(async () => (await modifier.inputValue()) === '');
    expect(stub.config.trigger.modifiers).toEqual([]);
  });

  it('switches the language only when it changes and takes it from the answer', async () => {
    const { page, stub } = await open_view('Settings');
    await page.getByRole('radio', { name: 'English' }).click();
    expect(stub.calls_of('save_language')).toEqual([]);
    await page.getByRole('radio', { name: '繁體中文' }).click();
    await run_until(() => page.getByRole('heading', { name: '偏好設定', level: 1 }).isVisible());
    expect(stub.calls_of('save_language')).toEqual([{ language: 'zh-TW' }]);
  });

  it('enables launch at login, re-reads it and confirms', async () => {
    const { page, stub } = await open_view('Settings');
    const toggle = page.getByRole('switch', { name: 'Launch at Login' });
    await toggle.click();
    await run_until(async () => (await toast_text(page)) === 'Launch at login enabled');
    expect(stub.calls_of('set_autostart_enabled')).toEqual([{ enabled: true }]);
    expect(stub.calls_of('is_autostart_enabled')).toHaveLength(2);
    expect(await toggle.getAttribute('aria-checked')).toBe('true');
  });

  it('adds and removes excluded applications', async () => {
    const { page, stub } = await open_view('Settings');
    // The list's heading says what an exclusion does: the window under the pointer decides, not the focused one.
    expect(await page.getByText('Gestures are ignored over these applications').isVisible()).toBe(true);
    await page.getByRole('button', { name: 'Add Application' }).click();
    await page.getByRole('dialog').getByRole('option', { name: 'Notes' }).click();
    await run_until(() => stub.calls_of('save_input_control').length === 1);
    expect(stub.calls_of('save_input_control')[0]).toEqual({
      inputControl: {
        excludedApplicationPaths: [
          '/usr/share/applications/org.gnome.Terminal.desktop',
          '/home/user/.local/share/applications/notes.desktop',
        ],
      },
    });
    await page.getByRole('button', { name: 'Remove Notes' }).click();
    await page.getByRole('button', { name: 'Remove Terminal' }).click();
    await run_until(() => page.getByText('Available in all applications').isVisible());
    expect(stub.calls_of('save_input_control').at(-1)).toEqual({ inputControl: { excludedApplicationPaths: [] } });
  });

  it('excludes the application of a window picked by clicking it, or says why it cannot', async () => {
    const { page, stub } = await open_view('Settings');
    let click!: (picked: { path: string; name: string } | null) => void;
    stub.override('pick_window_application', () => new Promise((resolve) => (click = resolve)));
    await page.getByRole('button', { name: 'Pick a Window' }).click();
    // While the desktop waits for the click the button says so and takes no second pick.
    const waiting = page.getByRole('button', { name: 'Click a window… (Esc cancels)' });
    await run_until(() => waiting.isVisible());
    expect(await waiting.isDisabled()).toBe(true);
    click({ path: '/usr/share/applications/debian-xterm.desktop', name: 'XTerm' });
    await run_until(() => stub.calls_of('save_input_control').length === 1);
    expect(stub.calls_of('save_input_control')[0]).toEqual({
      inputControl: {
        excludedApplicationPaths: ['/usr/share/applications/org.gnome.Terminal.desktop', '/usr/share/applications/debian-xterm.desktop'],
      },
    });
    // Not in the catalogue: the row shows the name the pick gave, not the file's.
    await run_until(() => page.getByRole('button', { name: 'Remove XTerm' }).isVisible());

    stub.override('pick_window_application', () => {
      throw new CommandError('Clock is not an installed application');
    });
    await page.getByRole('button', { name: 'Pick a Window' }).click();
    await run_until(async () => (await toast_text(page)) === 'Clock is not an installed application');
    stub.override('pick_window_application', () => null);
    await page.getByRole('button', { name: 'Pick a Window' }).click();
    await run_until(() => stub.calls_of('pick_window_application').length === 3);
    await run_until(() => page.getByRole('button', { name: 'Pick a Window' }).isEnabled());
    expect(stub.calls_of('save_input_control')).toHaveLength(1);
  });

  it('disables the controls that need a configuration when none could be read', async () => {
    const stub = new NativeStub();
    stub.override('get_config', () => {
      throw new Error('poisoned lock: another task failed inside');
    });
    const { page } = await harness.open({}, stub);
    await run_until(async () => (await toast_text(page)) === 'poisoned lock: another task failed inside');
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    expect(await page.getByLabel('Trigger: Modifier').isDisabled()).toBe(true);
    expect(await page.getByRole('switch', { name: 'Show Gesture Trail' }).isDisabled()).toBe(true);
    expect(await page.getByRole('radio', { name: 'Balanced' }).getAttribute('aria-checked')).toBe('true');
    expect(await page.getByRole('radio', { name: 'Dark' }).isDisabled()).toBe(true);
  });

  it('on macOS warns while accessibility is missing, opens the system settings and checks again', async () => {
    const stub = new NativeStub();
    stub.accessibility = false;
    const { page } = await open_view('Settings', stub, { platform: 'MacIntel' });
    await run_until(async () => (await toast_text(page)) === 'Enable Accessibility permissions to use global gestures and shortcuts.');
    expect(await page.getByText('Required', { exact: true }).isVisible()).toBe(true);
    // The user grants the permission in the system settings the button opens; granted any earlier, the page's
    // own poll would take the toast and its button away before the click.
    let checks = 0;
    stub.override('request_accessibility', () => {
      stub.accessibility = true;
      checks = stub.calls_of('check_accessibility').length;
      return null;
    });
    await page.getByTestId('toast').getByRole('button', { name: 'Open Settings' }).click();
    await run_until(() => stub.calls_of('request_accessibility').length === 1);
    await run_until(() => stub.calls_of('check_accessibility').length > checks);
    await run_until(() => page.getByText('Granted', { exact: true }).isVisible());
    await run_until(async () => (await toast_text(page)) === null);
  });

  it('follows the section in view in the sidebar', async () => {
    const { page } = await open_view('Settings');
    const active = () => page.evaluate(() => document.querySelector<HTMLElement>('.prefs-nav-item.active')?.innerText.replace(/[\uE000-\uF8FF]/g, '').trim());
    expect(await active()).toBe('Recognition');
    await page.getByRole('link', { name: 'Feedback' }).click();
    await run_until(async () => (await active()) === 'Feedback');
    await page.locator('.prefs-scroll').evaluate((el) => el.scrollTo({ top: 0 }));
    await run_until(async () => (await active()) === 'Recognition');
  });
});

describe('tools', () => {
  it('saves the corner radius once on release and not at all when released at the stored value', async () => {
    const { page, stub } = await open_view('Tools');
    const slider = page.getByRole('slider');
    const box = (await slider.boundingBox())!;
    const x_for = (radius: number) => box.x + 8 + ((box.width - 16) * radius) / 64;
    await page.mouse.move(x_for(18), box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(x_for(30), box.y + box.height / 2, { steps: 5 });
    await page.mouse.move(x_for(40), box.y + box.height / 2, { steps: 5 });
    expect(stub.calls_of('save_screen_corners')).toEqual([]);
    expect(await page.locator('.corner-label').textContent()).not.toBe('18 pt');
    await page.mouse.up();
    await run_until(() => stub.calls_of('save_screen_corners').length === 1);
    const saved = stub.calls_of('save_screen_corners')[0]!;
    expect(saved.enabled).toBe(false);
    expect(saved.radius).toBeGreaterThan(30);
    await run_until(async () => (await toast_text(page)) === 'Screen corners updated');
    await slider.blur();

    const stored = stub.config.tools.screenCorners.radius;
    await page.mouse.move(x_for(stored), box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.up();
    await slider.press('Shift');
    await page.locator('body').click({ position: { x: 5, y: 600 } });
    expect(stub.calls_of('save_screen_corners')).toHaveLength(1);

    await page.getByRole('switch', { name: 'Enable Screen Corners' }).click();
    await run_until(() => stub.calls_of('save_screen_corners').length === 2);
    expect(stub.calls_of('save_screen_corners')[1]).toEqual({ enabled: true, radius: stored });
  });

  it('saves the scratchpad shortcut, shows a refusal under the recorder, clears it and opens the scratchpad', async () => {
    const { page, stub } = await open_view('Tools');
    const recorder = page.getByRole('button', { name: /^Shortcut:/ });
    await recorder.click();
    await page.keyboard.press('KeyK');
    await run_until(() => page.locator('.shortcut-recorder [role="alert"]').isVisible());
    expect(await page.locator('.shortcut-recorder [role="alert"]').textContent()).toBe('Shortcut must include a modifier');
    await recorder.click();
    // Global shortcuts take no function keys: said under the recorder, which keeps listening.
    await page.keyboard.press('Control+F5');
    await run_until(async () => (await page.locator('.shortcut-recorder [role="alert"]').textContent()) === 'Unsupported key: F5');
    expect(stub.calls_of('save_scratchpad_shortcut')).toHaveLength(1);
    await page.keyboard.press('Control+Alt+KeyN');
    await run_until(async () => (await toast_text(page)) === 'Scratchpad shortcut updated');
    expect(stub.calls_of('save_scratchpad_shortcut').slice(1)).toEqual([{ shortcut: 'Ctrl+Alt+N' }]);
    await page.getByRole('button', { name: 'Clear' }).click();
    await run_until(() => stub.calls_of('save_scratchpad_shortcut').length === 3);
    expect(stub.calls_of('save_scratchpad_shortcut')[2]).toEqual({ shortcut: null });
    await page.getByRole('button', { name: 'Test Open' }).click();
    await run_until(() => stub.calls_of('open_scratchpad').length === 1);
  });
});

describe('what the desktop session offers', () => {
  const note = (page: Page) => page.locator('[data-testid="exclusions-unavailable"]');

  it('says exclusions are not available where the desktop cannot tell the application, and nothing elsewhere', async () => {
    const plain = await open_view('Settings');
    await run_until(() => plain.stub.calls_of('get_session_support').length >= 1);
    expect(await note(plain.page).count()).toBe(0);
    await harness.close_pages();

    const stub = new NativeStub();
    stub.session_support = { applicationFocus: false, offersFocusExtension: false, shortcutsReachFocusedWindow: true };
    const { page } = await open_view('Settings', stub);
    await run_until(() => note(page).isVisible());
    expect(await note(page).textContent()).toBe(
      'This desktop does not tell Vortixa which application a gesture is drawn over, so exclusions are not available here.',
    );
    expect(await note(page).getByRole('button').count()).toBe(0);
  });

  it('offers the GNOME Shell extension, enables it and drops the note; a refusal is shown and the offer stays', async () => {
    const stub = new NativeStub();
    stub.session_support = { applicationFocus: false, offersFocusExtension: true, shortcutsReachFocusedWindow: true };
    stub.extension_enables = false;
    const { page } = await open_view('Settings', stub);
    const enable = note(page).getByRole('button', { name: 'Enable the extension' });
    await run_until(() => enable.isVisible());
    await enable.click();
    await run_until(async () => (await toast_text(page)) === 'GNOME Shell did not enable the Vortixa extension');
    await run_until(() => enable.isEnabled());

    stub.extension_enables = true;
    await enable.click();
    await run_until(async () => (await toast_text(page)) === 'Vortixa extension enabled');
    await run_until(async () => (await note(page).count()) === 0);
    expect(stub.calls_of('enable_focus_extension')).toHaveLength(2);
  });

  it('says on the Tools page that the shortcut keys also reach the focused application where they are read from the keyboard', async () => {
    const hint = (page: Page) => page.locator('[data-testid="shortcut-reaches-focused-app"]');
    const plain = await open_view('Tools');
    await run_until(() => plain.stub.calls_of('get_session_support').length >= 1);
    expect(await hint(plain.page).count()).toBe(0);
    await harness.close_pages();

    const stub = new NativeStub();
    stub.session_support = { applicationFocus: true, offersFocusExtension: false, shortcutsReachFocusedWindow: true };
    const { page } = await open_view('Tools', stub);
    await run_until(() => hint(page).isVisible());
    expect(await hint(page).textContent()).toBe(
      'On this desktop the shortcut is read from the keyboard, so the focused application receives its keys too.',
    );
  });
});

describe('feedback form', () => {
  async function open_feedback(email = '') {
    const opened = await open_view('Settings');
    await feedback.attach(opened.page);
    if (email) {
      await opened.page.evaluate((value) => window.localStorage.setItem('vortixa.feedback.email.v1', value), email);
      // The form reads the remembered address when it is shown.
      await opened.page.getByRole('button', { name: 'Back' }).click();
      await opened.page.getByRole('button', { name: 'Settings', exact: true }).click();
    }
    return opened;
  }

  it('sends the message and the e-mail, remembers the address and clears the message', async () => {
    feedback.reply = { status: 200, body: '{"success":true}' };
    const { page } = await open_feedback();
    const message = page.getByRole('textbox', { name: 'Feedback' });
    const send = page.getByRole('button', { name: 'Send' });
    await message.fill('x');
    expect(await send.isDisabled()).toBe(true);
    await message.fill('The V gesture opens two tabs.');
    expect(await page.getByText('29 / 4000').isVisible()).toBe(true);
    await page.getByRole('textbox', { name: 'Email (optional)' }).fill(' me@example.org ');
    const before = feedback.received.length;
    await send.click();
    await run_until(async () => (await toast_text(page)) === 'Feedback sent. Thank you!');
    const received = feedback.received.slice(before);
    expect(received).toHaveLength(1);
    expect(received[0]!.body).toEqual({ message: 'The V gesture opens two tabs.', email: 'me@example.org', source: 'Vortixa' });
    expect(received[0]!.headers['content-type']).toBe('application/json');
    expect(received[0]!.headers.accept).toBe('application/json');
    expect(await message.inputValue()).toBe('');
    expect(await page.evaluate(() => window.localStorage.getItem('vortixa.feedback.email.v1'))).toBe('me@example.org');
  });

  it.each([
    ['a server error', { status: 500, body: '{"success":true}' }, 'The server could not accept the feedback. Please try again later.'],
    ['a reply without success', { status: 200, body: '{"ok":true}' }, 'The server could not accept the feedback. Please try again later.'],
    ['a network error', 'drop', 'Network error. Check your connection and try again.'],
  ] as const)('reports %s in the status line, not as a toast', async (_name, reply, text) => {
    feedback.reply = reply;
    const { page } = await open_feedback();
    await page.getByRole('textbox', { name: 'Feedback' }).fill('Something broke');
    await page.getByRole('button', { name: 'Send' }).click();
    await run_until(async () => (await page.locator('.feedback-status').textContent()) === text);
    expect(await toast_text(page)).toBeNull();
    expect(await page.getByRole('textbox', { name: 'Feedback' }).inputValue()).toBe('Something broke');
    await page.getByRole('textbox', { name: 'Feedback' }).type('!');
    expect(await page.locator('.feedback-status').textContent()).toBe('');
  });

  it('rejects a malformed address and caps the message at 4000 characters', async () => {
    const { page } = await open_feedback('saved@example.org');
    expect(await page.getByRole('textbox', { name: 'Email (optional)' }).inputValue()).toBe('saved@example.org');
    await page.getByRole('textbox', { name: 'Email (optional)' }).fill('not an address@x');
    await page.getByRole('textbox', { name: 'Feedback' }).fill('Hello there');
    await page.getByRole('button', { name: 'Send' }).click();
    await run_until(async () => (await page.locator('.feedback-status').textContent()) === "That email address doesn't look right.");
    await page.getByRole('textbox', { name: 'Feedback' }).fill('x'.repeat(4001));
    expect((await page.getByRole('textbox', { name: 'Feedback' }).inputValue()).length).toBe(4000);
  });
});
