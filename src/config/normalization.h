#pragma once

#include "config/app_config.h"

namespace vortixa::config {

/// The one name of a modifier key: Alt is stored as Option and Win as Command.
ModifierKey canonical_modifier_key(ModifierKey key);

/// Repairs `config` in place and answers whether anything changed. Runs after every load and, on a copy, before
/// every save. It keeps preset names in the configured language, reduces each pointer trigger to one canonical
/// modifier ("alt" becomes "option", "win" becomes "command") and a "right", "middle", "back" or "forward" button,
/// moves the drawing trigger off the gesture trigger when they clash, snaps the match threshold to 0.65, 0.75 or 0.85,
/// trims, sorts and de-duplicates excluded application paths, trims the scratchpad shortcut (blank becomes none) and
/// brings sizes and the corner radius into range, and keeps each binding's usable extra samples (at most
/// MAX_EXTRA_TEMPLATES). Bindings other than their names and extra samples, the language, the appearance and
/// "showTrail" are never touched. Idempotent: a second run answers false.
bool normalize_defaults(AppConfig& config);

/// Drops the binding's extra samples that cannot be brought to a canonical form, then those beyond
/// MAX_EXTRA_TEMPLATES (the first ones stay); answers whether anything changed.
bool normalize_binding_samples(GestureBinding& binding);

/// Whether the two pointer triggers are the same: equal button texts and equal canonical modifiers (both none, or
/// the same first key once "alt" is read as "option" and "win" as "command").
bool pointer_triggers_conflict(const TriggerConfig& trigger, const ScreenDrawingConfig& drawing);

}  // namespace vortixa::config
