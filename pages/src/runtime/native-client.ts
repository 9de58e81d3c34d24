// What the pages can ask of the native side: one method per native command, and its events. The desktop
// client and the preview client both implement it.
import type {
  Action,
  AddedSampleResult,
  ActionCommandResult,
  AppConfig,
  AppearancePreference,
  AppLanguage,
  GestureBinding,
  FailedStroke,
  GestureConflict,
  GesturePoint,
  GestureTestResult,
  ImportDecision,
  ImportResult,
  InputControlConfig,
  OpenedGestureSet,
  InstalledApplication,
  SaveGestureResult,
  ScreenDrawingConfig,
  SessionSupport,
  SymbolTemplate,
  TriggerConfig,
} from './types';

export interface NativeClient {
  readonly native: boolean;
  getAppVersion(): Promise<string>;
  getConfig(): Promise<AppConfig>;
  takeStartupWarning(): Promise<string | null>;
  takeSettingsRequest(): Promise<boolean>;
  takeWindowRevealRequest(): Promise<boolean>;
  saveTrigger(trigger: TriggerConfig): Promise<AppConfig>;
  saveInputControl(inputControl: InputControlConfig): Promise<AppConfig>;
  saveScratchpadShortcut(shortcut: string | null): Promise<AppConfig>;
  saveScreenDrawingTrigger(trigger: ScreenDrawingConfig): Promise<AppConfig>;
  saveScreenCorners(enabled: boolean, radius: number): Promise<AppConfig>;
  saveLanguage(language: AppLanguage): Promise<AppConfig>;
  saveAppearance(appearance: AppearancePreference): Promise<AppConfig>;
  checkGestureConflict(binding: GestureBinding): Promise<GestureConflict>;
  saveGesture(binding: GestureBinding): Promise<SaveGestureResult>;
  toggleGesture(id: string, enabled: boolean): Promise<AppConfig>;
  deleteGesture(id: string): Promise<AppConfig>;
  resetDefaultBindings(): Promise<AppConfig>;
  /// Writes the gestures `ids` (all of them for none) as a set where the user chooses; null when cancelled.
  exportGestureSet(ids: string[]): Promise<{ path: string; count: number } | null>;
  /// Reads a set the user chooses, with new ids and each gesture's conflict; null when cancelled. A file that is
  /// no set is refused with its message.
  openGestureSet(): Promise<OpenedGestureSet | null>;
  /// Stores the set's gestures with one decision each, in one save; errors "gesture-conflict-duplicate",
  /// "import-replaced-gone", an action's problem or a storage message, and then nothing is imported.
  importGestureSet(bindings: GestureBinding[], decisions: ImportDecision[]): Promise<ImportResult>;
  /// The last rejected stroke that came close to a gesture, or null.
  getLastFailedStroke(): Promise<FailedStroke | null>;
  /// Adds the last rejected stroke as a sample of the gesture `id` and saves; errors "no-failed-stroke",
  /// "gesture-not-found", "gesture-samples-full", "gesture-conflict-duplicate", "gesture-conflict-similar" (the offer's
  /// conflict says with which gesture) or a storage message.
  addFailedStrokeAsSample(id: string): Promise<AddedSampleResult>;
  dismissFailedStroke(): Promise<void>;
  buildSymbolTemplate(points: GesturePoint[]): Promise<SymbolTemplate | null>;
  /// Recognizes a stroke against the configuration as it would be with `binding` saved; changes nothing.
  testGesture(binding: GestureBinding, points: GesturePoint[]): Promise<GestureTestResult>;
  executeAction(action: Action): Promise<ActionCommandResult>;
  pickFile(): Promise<string | null>;
  pickApp(): Promise<string | null>;
  listApplications(): Promise<InstalledApplication[]>;
  getApplicationIcon(path: string): Promise<string | null>;
  /// Lets the user click a window: its application's desktop entry and name, null when cancelled.
  pickWindowApplication(): Promise<{ path: string; name: string } | null>;
  checkAccessibility(): Promise<boolean>;
  requestAccessibility(): Promise<void>;
  setGestureEditing(active: boolean): Promise<void>;
  openScratchpad(): Promise<void>;
  commitScratchpad(text: string): Promise<void>;
  clearScreenDrawing(): Promise<void>;
  stopScreenDrawing(): Promise<void>;
  /// Takes back the last drawn stroke.
  undoScreenDrawing(): Promise<void>;
  /// Strokes drawn from now on take this pen; those on the screen keep theirs.
  setDrawingPen(colour: string, width: number): Promise<void>;
  isAutostartEnabled(): Promise<boolean>;
  setAutostartEnabled(enabled: boolean): Promise<void>;
  /// Ends Vortixa, as the tray's Quit does.
  quitApp(): Promise<void>;
  getPaused(): Promise<boolean>;
  /// Pauses or resumes gestures, as the tray's item does; answers the new state ("paused-changed" follows).
  setPaused(paused: boolean): Promise<boolean>;
  /// True once, after Vortixa found no tray to show its icon in ("tray-missing" says when).
  takeTrayMissingNotice(): Promise<boolean>;
  /// What this desktop session offers where it differs from a plain X11 session.
  getSessionSupport(): Promise<SessionSupport>;
  /// Turns on the desktop's extension that tells Vortixa which application a gesture is drawn over (GNOME).
  enableFocusExtension(): Promise<void>;
  /// Subscribes to a native event; the returned function unsubscribes.
  listen(event: string, handler: (payload: unknown) => void): () => void;
}
