// The one list of native commands (src/runtime/commands.json) against what the page client sends and what the
// page tests' stub answers; the native side's tests hold the program's registry to the same list.
import { describe, expect, it } from 'vitest';
import COMMAND_LIST from '../../src/runtime/commands.json';
import { create_native_client } from '../../src/runtime/client';
import { NativeStub } from '../browser/support/native-stub';

type Listed = { args: string[]; calledByPages?: boolean; caller?: string };
const LISTED = COMMAND_LIST.commands as Record<string, Listed>;

describe('command list', () => {
  it('is what the page client sends, command by command with its argument keys', async () => {
    const sent: Record<string, string[]> = {};
    const client = create_native_client({
      invoke: async (command, args) => {
        sent[command] = Object.keys(args ?? {});
        return null;
      },
      listen: () => () => undefined,
      label: 'main',
    });
    for (const [name, operation] of Object.entries(client)) {
      if (typeof operation !== 'function' || name === 'listen') continue;
      await (operation as () => Promise<unknown>).call(client);
    }
    const called = Object.fromEntries(
      Object.entries(LISTED)
        .filter(([, command]) => command.calledByPages !== false && command.caller === undefined)
        .map(([name, command]) => [name, command.args]),
    );
    expect(sent).toEqual(called);
  });

  it('is what the stub answers, and nothing else', async () => {
    const stub = new NativeStub();
    expect(stub.handled_commands().sort()).toEqual(Object.keys(LISTED).sort());
    expect(await stub.handle('list_application', {})).toEqual({ ok: false, error: 'command list_application not found' });
  });
});
