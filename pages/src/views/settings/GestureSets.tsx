// Sharing gestures: export chosen ones (or all) to a set file, and import a set. An import lists the set's
// gestures with their conflicts (with a gesture already there, or with an earlier one of the same file), each
// conflicting one skipped or replacing the gesture it is like, and shows every shell command the set would bring
// before anything is stored. The import is one save: all or nothing.
import { useState } from 'preact/hooks';
import { shell_commands_of } from '../../lib/application-scope';
import type { GestureBinding, ImportChoice, OpenedGestureSet } from '../../runtime/types';
import { Dialog } from '../../ui/Dialog';
import { Icon } from '../../ui/Icon';
import { useSettings } from './context';
import { GestureThumbnail } from './GestureThumbnail';

/// The native side's refusals of an import, as the page words them.
const IMPORT_ERRORS: Record<string, 'importDuplicate' | 'importReplacedGone'> = {
  'gesture-conflict-duplicate': 'importDuplicate',
  'import-replaced-gone': 'importReplacedGone',
};

function ExportDialog({ bindings, onClose }: { bindings: GestureBinding[]; onClose: () => void }) {
  const { t, native, show_toast, report_error } = useSettings();
  const [chosen, set_chosen] = useState(() => new Set(bindings.map((b) => b.id)));
  const all = chosen.size === bindings.length;
  const write = async () => {
    try {
      // All of them as an empty list: gestures added meanwhile go too.
      const written = await native.exportGestureSet(all ? [] : bindings.filter((b) => chosen.has(b.id)).map((b) => b.id));
      if (!written) return;
      onClose();
      show_toast(t('exportDone', { count: written.count }), 'success', 3000);
    } catch (error) {
      report_error(error === 'gesture-not-found' ? t('gestureGone') : error);
    }
  };
  return (
    <Dialog
      title={t('exportTitle')}
      message={t('exportMessage')}
      onDismiss={onClose}
      class="gesture-set-dialog"
      buttons={[
        { label: t('cancel'), onClick: onClose },
        { label: t('exportChoose'), tone: 'primary', onClick: () => void (chosen.size > 0 && write()), autofocus: true },
      ]}
    >
      <label class="checkbox-row">
        <input
          type="checkbox"
          checked={all}
          onChange={() => set_chosen(all ? new Set() : new Set(bindings.map((b) => b.id)))}
        />
        {t('exportAll')}
      </label>
      <ul class="gesture-set-list" data-testid="export-list">
        {bindings.map((binding) => (
          <li key={binding.id} class="gesture-set-row">
            <label class="checkbox-row">
              <input
                type="checkbox"
                checked={chosen.has(binding.id)}
                onChange={() =>
                  set_chosen((current) => {
                    const next = new Set(current);
                    if (!next.delete(binding.id)) next.add(binding.id);
                    return next;
                  })
                }
              />
              <GestureThumbnail points={binding.template?.rawPoints ?? []} color={binding.color} />
              {binding.name}
            </label>
          </li>
        ))}
      </ul>
    </Dialog>
  );
}

function ImportDialog({ set, onClose }: { set: OpenedGestureSet; onClose: () => void }) {
  const { t, native, set_config, show_toast, report_error } = useSettings();
  // A conflicting gesture is skipped unless the user chooses to let it replace the one it is like.
  const [choices, set_choices] = useState<ImportChoice[]>(() =>
    set.gestures.map((entry) => (entry.conflict.level === 'none' ? 'add' : 'skip')),
  );
  // An earlier gesture of the file that a later one replaces is not imported: the name of the one taken instead.
  const replaced_by = new Map<string, string>();
  set.gestures.forEach((entry, index) => {
    if (entry.conflictInSet && choices[index] === 'replace' && entry.conflict.bindingId)
      replaced_by.set(entry.conflict.bindingId, entry.binding.name);
  });
  const taken = set.gestures.filter((entry, index) => choices[index] !== 'skip' && !replaced_by.has(entry.binding.id));
  const commands = taken.flatMap((entry) => shell_commands_of(entry.binding).map((command) => `${entry.binding.name}: ${command}`));
  const store = async () => {
    try {
      const result = await native.importGestureSet(
        set.gestures.map((entry) => entry.binding),
        set.gestures.map((entry, index) => ({
          choice: choices[index]!,
          replaces: choices[index] === 'replace' ? entry.conflict.bindingId : null,
        })),
      );
      set_config(result.config);
      onClose();
      show_toast(t('importDone', { added: result.added, replaced: result.replaced, skipped: result.skipped }), 'success', 4000);
    } catch (error) {
      const key = typeof error === 'string' ? IMPORT_ERRORS[error] : undefined;
      report_error(key ? t(key) : error);
    }
  };
  return (
    <Dialog
      title={t('importTitle', { count: set.gestures.length })}
      message={set.path}
      onDismiss={onClose}
      class="gesture-set-dialog"
      buttons={[
        { label: t('cancel'), onClick: onClose, autofocus: true },
        {
          label: commands.length > 0 ? t('importWithCommands') : t('importConfirm'),
          tone: commands.length > 0 ? 'danger' : 'primary',
          onClick: () => void (taken.length > 0 && store()),
        },
      ]}
    >
      <ul class="gesture-set-list" data-testid="import-list">
        {set.gestures.map((entry, index) => {
          const conflict = entry.conflict;
          const like = entry.conflictInSet
            ? conflict.level === 'duplicate'
              ? 'importLikeDuplicateInSet'
              : 'importLikeSimilarInSet'
            : conflict.level === 'duplicate'
              ? 'importLikeDuplicate'
              : 'importLikeSimilar';
          const instead = replaced_by.get(entry.binding.id);
          return (
            <li key={entry.binding.id} class="gesture-set-row" data-testid="import-gesture">
              <GestureThumbnail points={entry.binding.template?.rawPoints ?? []} color={entry.binding.color} />
              <span class="gesture-set-name">{entry.binding.name}</span>
              {instead !== undefined ? (
                <span class="badge warning">{t('importReplacedBy', { name: instead })}</span>
              ) : conflict.level === 'none' ? (
                <span class="badge success">{t('importNew')}</span>
              ) : null}
              {conflict.level !== 'none' && (
                <span class="gesture-set-conflict">
                  <span class="badge warning">{t(like, { name: conflict.bindingName ?? '' })}</span>
                  <select
                    aria-label={`${entry.binding.name}: ${t('importDecision')}`}
                    value={choices[index]}
                    onChange={(event) => {
                      const value = (event.currentTarget as HTMLSelectElement).value as ImportChoice;
                      set_choices((current) => current.map((choice, at) => (at === index ? value : choice)));
                    }}
                  >
                    <option value="skip">{t('importSkip')}</option>
                    <option value="replace">
                      {t(entry.conflictInSet ? 'importInstead' : 'importReplace', { name: conflict.bindingName ?? '' })}
                    </option>
                  </select>
                </span>
              )}
            </li>
          );
        })}
      </ul>
      {commands.length > 0 && (
        <div class="gesture-set-commands" role="alert">
          <p>{t('importCommands')}</p>
          <pre class="dialog-code" data-testid="import-commands">
            {commands.join('\n')}
          </pre>
        </div>
      )}
    </Dialog>
  );
}

/// The gesture list's buttons to export and import sets, and their dialogs.
export function GestureSets() {
  const { t, native, config, report_error } = useSettings();
  const [dialog, set_dialog] = useState<{ kind: 'export' } | { kind: 'import'; set: OpenedGestureSet } | null>(null);
  const bindings = config?.bindings ?? [];
  const open = async () => {
    try {
      const set = await native.openGestureSet();
      if (set) set_dialog({ kind: 'import', set });
    } catch (error) {
      report_error(error);
    }
  };
  return (
    <>
      <button type="button" class="button secondary" disabled={bindings.length === 0} onClick={() => set_dialog({ kind: 'export' })}>
        <Icon name="upload-2-line" />
        {t('exportGestures')}
      </button>
      <button type="button" class="button secondary" disabled={!config} onClick={() => void open()}>
        <Icon name="download-2-line" />
        {t('importGestures')}
      </button>
      {dialog?.kind === 'export' && <ExportDialog bindings={bindings} onClose={() => set_dialog(null)} />}
      {dialog?.kind === 'import' && <ImportDialog set={dialog.set} onClose={() => set_dialog(null)} />}
    </>
  );
}
