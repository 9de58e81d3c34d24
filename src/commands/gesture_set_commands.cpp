/*
 * Exports gestures to a file the user chooses, opens such a file for inspection and imports the
 * gestures chosen from it. Opening changes nothing: it parses the file, checks its gestures
 * against a copy of the configuration and answers candidates. Importing is a separate call that
 * takes bindings and decisions as arguments, so it neither reads the file again nor relies on
 * anything kept from the opening. The dialogs and file work run on the blocking pool, the
 * configuration change as an async task.
 */
#include "commands/gesture_set_commands.h"

#include "commands/application_commands.h"
#include "common/file_reading.h"
#include "common/file_writing.h"
#include "common/unique_fd.h"
#include "config/config_json.h"
#include "config/gesture_set.h"
#include "recognition/gesture_set_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vortixa::json {

// Lets a command take ImportDecision as an argument type. It must stand before the registration
// below, which instantiates json::read for a list of them. For example {"choice": "replace",
// "replaces": "a"} gives Replace with the id "a".
template <>
struct Reader<recognition::ImportDecision> {
    static Result<recognition::ImportDecision> read(const Json& value, const std::string& path) {
        static constexpr EnumName<recognition::ImportChoice> kChoices[] = {
            {"add", recognition::ImportChoice::Add},
            {"skip", recognition::ImportChoice::Skip},
            {"replace", recognition::ImportChoice::Replace},
        };
        auto object = VORTIXA_TRY(ObjectReader::open(value, path));
        recognition::ImportDecision decision;
        // Looked up by hand so that a missing choice is reported with its full path; there is no
        // default choice.
        const Json* choice = object.find("choice");
        if (!choice)
            return missing_key_error(object.path_of("choice"));
        decision.choice = VORTIXA_TRY(read_enum(*choice, object.path_of("choice"), kChoices));
        // Optional for every choice: an absent key gives nullopt, whether the choice is add, skip
        // or replace.
        decision.replaces = VORTIXA_TRY(object.optional<std::optional<std::string>>("replaces", std::nullopt));
        return decision;
    }
};

}  // namespace vortixa::json

namespace vortixa::commands {
namespace {

constexpr char kSuggestedFileName[] = "vortixa-gestures.json";

std::string system_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

/// Writes `text` to `path` through a temporary file beside it, so that a failed write never leaves half a set
/// where a whole one (or another file the user chose to replace) was.
Result<void> write_whole_file(const std::filesystem::path& path, const std::string& text) {
    // The temporary file shares the target's directory because rename cannot move a file across
    // file systems. For /tmp/a.json the template is /tmp/.a.json.XXXXXX; mkostemp overwrites the
    // six X in this very string, which therefore holds the real name for the rename and the
    // unlink.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return make_error(ErrorCode::System, system_text("Could not write " + path.string(), errno));
    auto written = write_fully(file.get(), text);
    // mkostemp creates the file with mode 0600; this gives the export the usual 0644, so other
    // users can read it. It must happen before the rename, or the file would appear briefly under
    // its final name with the narrower mode.
    if (written && ::fchmod(file.get(), 0644) != 0)
        written = make_error(ErrorCode::System, system_text("Could not write " + path.string(), errno));
    // Flushed before the rename, so that a crash soon afterwards does not leave the final name on
    // a file whose contents never reached the disk.
    if (written && ::fsync(file.get()) != 0)
        written = make_error(ErrorCode::System, system_text("Could not write " + path.string(), errno));
    file.reset();
    // The rename replaces an existing target in one step: a reader sees either the old file or the
    // new one, never a mixture.
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = make_error(ErrorCode::System, system_text("Could not write " + path.string(), errno));
    // The steps above are skipped once one has failed, so the first failure is the one reported.
    // Whichever it was, the temporary file still exists under its own name and is removed here.
    if (!written) {
        ::unlink(temporary.c_str());
        return make_error(ErrorCode::System, written.error().message);
    }
    return {};
}

json::Json candidate_json(const recognition::ImportCandidate& candidate) {
    json::Json object = json::Json::object();
    object["binding"] = config::to_json(candidate.binding);
    object["conflict"] = config::to_json(candidate.conflict);
    object["conflictInSet"] = candidate.conflict_in_set;
    return object;
}

}  // namespace

void register_gesture_set_commands(CommandRegistry& registry, std::shared_ptr<shell::AppState> state,
                                   std::shared_ptr<platform::Pickers> pickers) {
    auto language = [state] {
        return state->config.read_or(config::AppLanguage::En, [](const config::AppConfig& c) { return c.language; });
    };

    registry.add(
        "export_gesture_set", ThreadClass::Blocking,
        [state, pickers, language](const std::vector<std::string>& ids) -> Result<json::Json> {
            // Written before the dialog, so a gesture deleted meanwhile is named at once rather than after a choice.
            const config::AppConfig snapshot = VORTIXA_TRY(state->copy_config());
            // The text is fixed at this point, so edits made while the dialog is open do not reach
            // the file.
            const std::string text = VORTIXA_TRY(config::write_gesture_set(snapshot, ids));
            auto path = VORTIXA_TRY(pickers->pick_gesture_set(picker_texts(language(), PickerKind::GestureSetSave),
                                                              true, kSuggestedFileName));
            // No path means the dialog was cancelled: the answer is null and nothing has been
            // written.
            if (!path)
                return json::Json(nullptr);
            VORTIXA_TRY(write_whole_file(*path, text));
            json::Json answer = json::Json::object();
            answer["path"] = *path;
            // An empty id list counts as the whole snapshot: with 12 bindings and no ids the count
            // is 12, with three ids it is 3.
            answer["count"] = ids.empty() ? snapshot.bindings.size() : ids.size();
            return answer;
        },
        arg<std::vector<std::string>>("ids"));

    registry.add("open_gesture_set", ThreadClass::Blocking, [state, pickers, language]() -> Result<json::Json> {
        auto path = VORTIXA_TRY(
            pickers->pick_gesture_set(picker_texts(language(), PickerKind::GestureSetOpen), false, kSuggestedFileName));
        if (!path)
            return json::Json(nullptr);
        std::error_code size_error;
        // On failure file_size returns the largest possible value, which would look like an
        // oversized file. The check of size_error lets that case pass on to the read below, which
        // reports why the file cannot be read.
        if (std::filesystem::file_size(*path, size_error) > kMaxGestureSetBytes && !size_error)
            return make_error(ErrorCode::InvalidArgument, std::string(config::kNotAGestureSetMessage));
        // The limit is given again because the file may have grown since its size was taken.
        auto text = read_file_text(*path, kMaxGestureSetBytes);
        if (!text)
            return make_error(ErrorCode::System, "Could not read " + *path + ": " + text.error().message);
        auto bindings = VORTIXA_TRY(config::parse_gesture_set(*text));
        // Checked against a copy, without the lock: the recognizer takes a while with many gestures.
        const config::AppConfig snapshot = VORTIXA_TRY(state->copy_config());
        json::Json gestures = json::Json::array();
        for (const auto& candidate : recognition::prepare_import(snapshot, std::move(bindings)))
            gestures.push_back(candidate_json(candidate));
        json::Json answer = json::Json::object();
        answer["path"] = *path;
        answer["gestures"] = std::move(gestures);
        return answer;
    });

    registry.add(
        "import_gesture_set", ThreadClass::Async,
        [state](const std::vector<config::GestureBinding>& bindings,
                const std::vector<recognition::ImportDecision>& decisions) -> Result<json::Json> {
            // Filled inside the callback and used after it for the counts in the answer.
            recognition::ImportOutcome outcome;
            auto saved = state->change_config([&](config::AppConfig& config) -> Result<shell::ConfigChange> {
                outcome = VORTIXA_TRY(recognition::apply_import(config, bindings, decisions));
                // An import that only skips writes nothing: 0 added and 0 replaced with 5 skipped
                // is Unchanged, while a single replacement makes the sum 1 and saves.
                return outcome.added + outcome.replaced > 0 ? shell::ConfigChange::Changed
                                                            : shell::ConfigChange::Unchanged;
            });
            if (!saved)
                return saved.error();
            json::Json answer = json::Json::object();
            // The configuration is included even when nothing changed, so the page handles both
            // outcomes alike.
            answer["config"] = config::to_json(*saved);
            answer["added"] = outcome.added;
            answer["replaced"] = outcome.replaced;
            answer["skipped"] = outcome.skipped;
            return answer;
        },
        arg<std::vector<config::GestureBinding>>("bindings"),
        arg<std::vector<recognition::ImportDecision>>("decisions"));
}

}  // namespace vortixa::commands
