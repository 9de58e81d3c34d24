// The JSON shapes exchanged with the native side.

export type AppLanguage = 'en' | 'zh' | 'zh-TW';
export type AppearancePreference = 'auto' | 'light' | 'dark';
export type ModifierKey = 'command' | 'option' | 'control' | 'shift' | 'alt' | 'win';
export type MouseButton = 'right' | 'middle';

export interface GesturePoint {
  x: number;
  y: number;
}

export interface SymbolTemplate {
  rawPoints: GesturePoint[];
  normalizedPoints: GesturePoint[];
}

export type Action =
  | { type: 'openApplication'; path: string }
  | { type: 'openPath'; path: string }
  | { type: 'openUrl'; url: string }
  | { type: 'sendShortcut'; shortcut: string }
  | { type: 'runShellCommand'; command: string };

export type ActionType = Action['type'];

/// "In these applications, run this action instead" (applications by desktop entry, as exclusions name them).
export interface ActionOverride {
  applications: string[];
  action: Action;
}

export interface GestureBinding {
  id: string;
  name: string;
  template: SymbolTemplate | null;
  /// More samples of the same gesture (at most four); absent when there are none.
  extraTemplates?: SymbolTemplate[];
  action: Action;
  enabled: boolean;
  color: string | null;
  /// Other actions in some applications, the first naming the application winning; absent when there are none.
  actionOverrides?: ActionOverride[];
  /// The gesture applies only over these applications; absent means everywhere.
  onlyInApplications?: string[];
}

export interface TriggerConfig {
  mouseButton: string;
  modifiers: ModifierKey[];
  minimumDistance: number;
  matchThreshold: number;
  showTrail: boolean;
  /// The smallest gesture in pixels (longer side of its bounding box); absent is the native default, 40.
  minimumGestureSize?: number;
}

export interface ScratchpadConfig {
  shortcut: string | null;
  width: number;
  height: number;
}

export interface ScreenCornersConfig {
  enabled: boolean;
  radius: number;
}

export interface ScreenDrawingConfig {
  mouseButton: string;
  modifiers: ModifierKey[];
}

export interface ToolsConfig {
  scratchpad: ScratchpadConfig;
  screenCorners: ScreenCornersConfig;
  screenDrawing: ScreenDrawingConfig;
}

export interface InputControlConfig {
  excludedApplicationPaths: string[];
}

export interface AppConfig {
  language: AppLanguage;
  appearance: AppearancePreference;
  trigger: TriggerConfig;
  bindings: GestureBinding[];
  tools: ToolsConfig;
  inputControl: InputControlConfig;
}

export type GestureConflictLevel = 'none' | 'similar' | 'duplicate';

export interface GestureConflict {
  level: GestureConflictLevel;
  bindingId: string | null;
  bindingName: string | null;
  confidence: number;
}

export interface CandidateScore {
  bindingId: string;
  confidence: number;
  /// The binding's sample that scored it: 0 the template, k the k-th extra template.
  sampleIndex: number;
}

/// The verdict on a stroke drawn on the test pad, as if the draft were saved.
export interface GestureTestResult {
  matchedBindingId: string | null;
  rejectedReason: string | null;
  score: number | null;
  confidence: number | null;
  matchThreshold: number | null;
  topCandidates: CandidateScore[];
  matchedSampleIndex: number | null;
}

export interface SaveGestureResult {
  config: AppConfig;
  binding: GestureBinding;
}

/// The last rejected stroke, offered as another sample of the gesture it came closest to.
export interface FailedStroke {
  bindingId: string;
  bindingName: string;
  confidence: number;
  /// The stroke as a recorded sample is stored.
  template: SymbolTemplate;
  /// What adding it would do to the gesture, as a recorded sample is checked: a conflict is refused.
  conflict?: GestureConflict;
}

/// The answer of adding the failed stroke: the configuration, the binding as stored, and the new sample's index
/// among its samples (0 the template, k the k-th extra template).
export interface AddedSampleResult extends SaveGestureResult {
  sampleIndex: number;
}

/// A gesture of a set opened for import: a new id, and its conflict with the gestures already there.
export interface GestureSetEntry {
  binding: GestureBinding;
  conflict: GestureConflict;
  /// The gesture it is like is an earlier one of the same set (named by its id there), not one already stored.
  conflictInSet: boolean;
}

export interface OpenedGestureSet {
  path: string;
  gestures: GestureSetEntry[];
}

export type ImportChoice = 'add' | 'skip' | 'replace';

export interface ImportDecision {
  choice: ImportChoice;
  /// The id of the gesture a "replace" takes the place of: one already stored, or an earlier one of the set.
  replaces: string | null;
}

export interface ImportResult {
  config: AppConfig;
  added: number;
  replaced: number;
  skipped: number;
}

export interface ActionCommandResult {
  ok: boolean;
  message: string;
}

export interface InstalledApplication {
  name: string;
  aliases: string[];
  path: string;
  source: 'user' | 'system';
  iconDataUrl: string | null;
}

/// What drawn strokes are painted with: `colour` "gradient" (the sky-blue-to-violet ink) or "#rrggbb", `width` the
/// core line's width in CSS pixels.
export interface DrawingPen {
  colour: string;
  width: number;
}

export interface GestureProgressEvent {
  phase: string;
  points: GesturePoint[];
}

export type HudStatus = 'success' | 'error' | 'info';

export interface GestureHudEvent {
  status: HudStatus;
  title: string;
  subtitle: string | null;
  action: Action | null;
  score: number | null;
  confidence: number;
  /// How long the card stays (an error card long enough to read); 1800 ms when absent.
  durationMs?: number;
  /// The display the card goes on, relative to the overlay's top-left corner (the overlay spans every display);
  /// the whole overlay when absent.
  display?: CardDisplay;
}

export interface CardDisplay {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface GestureCaptureEvent {
  matchedBinding: string | null;
  ok: boolean;
  message: string | null;
  score: number | null;
  confidence: number;
  rejectedReason: string | null;
}

/// What a desktop session offers where it differs from a plain X11 session (`get_session_support`).
export interface SessionSupport {
  /// The application a gesture is drawn over can be told: exclusions apply.
  applicationFocus: boolean;
  /// The desktop's extension for that is installed but off: the page offers to enable it.
  offersFocusExtension: boolean;
  /// The tool shortcuts are read from the keyboards, so their keys also reach the focused application.
  shortcutsReachFocusedWindow: boolean;
}
