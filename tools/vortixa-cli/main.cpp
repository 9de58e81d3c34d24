// vortixa-cli: offline work on configuration files. `recognize` replays strokes (for example the lines of
// recognition.jsonl) against a configuration file; `template` builds a gesture template from a recorded stroke;
// `export` and `import` share gestures as gesture sets.
#include "actions/action_json.h"
#include "common/file_reading.h"
#include "common/json_reading.h"
#include "config/application_scope.h"
#include "config/binding_editing.h"
#include "config/config_folder_lock.h"
#include "config/config_json.h"
#include "config/config_storage.h"
#include "config/gesture_set.h"
#include "config/normalization.h"
#include "config/symbol_template_json.h"
#include "gesture/stroke_normalization.h"
#include "recognition/gesture_set_import.h"
#include "recognition/match_json.h"
#include "recognition/recognizer.h"

#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include <malloc.h>

namespace {

using namespace vortixa;

// Also the status for an export that names an unknown id, a set that cannot be read and an import
// that is refused.
constexpr int EXIT_BAD_LINE = 1;
// Also the status when an import is ready but the configuration cannot be saved.
constexpr int EXIT_USAGE_OR_CONFIG = 2;

// Printed alone to standard error after a wrong command line, and to standard output with HELP
// after it when help is asked for.
constexpr char USAGE[] =
    "Usage: vortixa-cli recognize --config PATH   < JSON lines with \"points\" (and \"application\")\n"
    "       vortixa-cli template                  < a JSON list of points\n"
    "       vortixa-cli export --config PATH [--id ID]...                > set.json\n"
    "       vortixa-cli import --config PATH FILE [--on-conflict skip|replace] [--accept-commands]\n"
    "       vortixa-cli --help | --version\n";

constexpr char HELP[] =
    "\n"
    "Offline recognition work for Vortixa, the mouse-gesture command launcher.\n"
    "\n"
    "  recognize --config PATH  replay strokes (for example the lines of recognition.jsonl) against the\n"
    "                           configuration at PATH; one JSON answer line per stroke. A line's optional\n"
    "                           \"application\" (a desktop entry, as the trace records it) limits the\n"
    "                           gestures to those that apply there and adds the action that would run\n"
    "  template                 print the gesture template Vortixa would store for a stroke, or null\n"
    "  export --config PATH     print the gestures of the configuration at PATH (those named by --id, or all)\n"
    "                           as a gesture set to share\n"
    "  import --config PATH FILE\n"
    "                           add the gestures of the set FILE to the configuration at PATH, with new ids.\n"
    "                           A gesture like one already there, or like one earlier in the set, is a\n"
    "                           conflict: nothing is imported until --on-conflict says whether such gestures\n"
    "                           are skipped or replace the ones they are like (an earlier gesture of the set\n"
    "                           that is replaced is not imported). Shell commands in the set are shown, and\n"
    "                           imported only with --accept-commands. Refused while Vortixa runs with the\n"
    "                           configuration (it would save what it read at start over the import): quit it\n"
    "                           first (vortixa --quit), or import from the settings page.\n"
    "  -h, --help               print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when an input line, the stroke or the set could not be read or the import\n"
    "was refused (nothing is then changed), 2 for a wrong command line or an unreadable configuration.\n";

// Adds the path to the message, because callers print the error as it comes.
Result<std::string> read_file(const std::string& path) {
    auto text = read_file_text(path);
    if (!text)
        return make_error("could not read " + path + ": " + text.error().message);
    return text;
}

/// The configuration as the application would use it after loading: read, then repaired.
Result<config::AppConfig> load_config(const std::string& path) {
    // A failure in reading or parsing returns from here with its error, so the repair below sees
    // only a configuration that was parsed.
    const std::string text = VORTIXA_TRY(read_file(path));
    config::AppConfig loaded = VORTIXA_TRY(config::parse_app_config(text));
    // Changes only the copy in memory. An import saves a copy of this result, though, so the
    // repairs then reach the file along with the new gestures.
    config::normalize_defaults(loaded);
    return loaded;
}

/// One stroke line: its points, and the application it was drawn over when the line names one (a trace line's
/// "application", null when that was unknown).
struct StrokeLine {
    std::vector<gesture::GesturePoint> points;
    // Kept apart from application because a missing key and a null both leave that empty, while
    // only a line that has the key gets the action fields in its answer.
    bool names_application = false;
    std::optional<std::string> application;
};

// The points are required and the application is not: a line without points, or one that is not
// strict JSON, gives an error that recognize reports in place of an answer.
Result<StrokeLine> stroke_of_line(std::string_view line) {
    const json::Json document = VORTIXA_TRY(json::parse_strict(line));
    const auto object = VORTIXA_TRY(json::ObjectReader::open(document, ""));
    StrokeLine stroke;
    stroke.points = VORTIXA_TRY(object.required<std::vector<gesture::GesturePoint>>("points"));
    stroke.names_application = object.find("application") != nullptr;
    stroke.application = VORTIXA_TRY(object.optional<std::optional<std::string>>("application", std::nullopt));
    return stroke;
}

/// The verdict, and for a line that names its application also that application and the action that would run
/// there ("action", null on rejection; "actionOverride", the override's index or null for the binding's own).
json::Json answer_of(const StrokeLine& stroke, const recognition::SymbolMatchResult& result) {
    json::Json answer = recognition::match_result_json(result);
    // A line without the key gets the bare verdict, with no action fields at all.
    if (!stroke.names_application)
        return answer;
    answer["application"] = stroke.application ? json::Json(*stroke.application) : json::Json(nullptr);
    // The keys are written as null rather than left out, so every answer to a line that names its
    // application has them. Returning here also protects the dereference of result.matched below.
    if (!result.matched) {
        answer["action"] = nullptr;
        answer["actionOverride"] = nullptr;
        return answer;
    }
    // An application that was named but unknown is passed on as empty, and the choice of action is
    // left to this call.
    const config::ChosenAction chosen = config::action_for_application(*result.matched, stroke.application);
    answer["action"] = actions::to_json(chosen.action);
    // Tests whether there is an index, not its value, so the first override is written as 0 and
    // only the binding's own action as null.
    answer["actionOverride"] = chosen.override_index ? json::Json(*chosen.override_index) : json::Json(nullptr);
    return answer;
}

// An empty line counts as blank too, and so does a lone "\r", which is what getline leaves of an
// empty line with Windows line ends.
bool is_blank(std::string_view line) { return line.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

// The indent of -1 keeps the value on one line, which the one-answer-per-line output depends on.
// The replace handler puts a replacement character where a string holds invalid UTF-8; the default
// handler would throw.
std::string dump(const json::Json& value) { return value.dump(-1, ' ', false, json::Json::error_handler_t::replace); }

// Loads the configuration and builds the matcher once, then answers standard input line by line
// until it ends. An unusable configuration stops it before any line is read.
int recognize(const std::string& config_path) {
    auto loaded = load_config(config_path);
    if (!loaded) {
        std::cerr << loaded.error().message << "\n";
        return EXIT_USAGE_OR_CONFIG;
    }
    const recognition::BindingMatcher matcher(*loaded);
    // Once set by a bad line, this is not reset by later good ones: three strokes with a broken
    // second one give three output lines and exit status 1.
    int status = 0;
    for (std::string line; std::getline(std::cin, line);) {
        // Blank lines get no answer, so a caller pairing answers with strokes must count only the
        // lines that are not blank.
        if (is_blank(line))
            continue;
        auto stroke = stroke_of_line(line);
        if (!stroke) {
            // The error goes to standard output in the place of the answer, which keeps the
            // answers in step with the strokes. endl flushes each one, so a program feeding lines
            // through a pipe can read the answer before sending the next.
            std::cout << dump(json::Json{{"error", stroke.error().message}}) << std::endl;
            status = EXIT_BAD_LINE;
            continue;
        }
        std::cout << dump(answer_of(*stroke, matcher.recognize(stroke->points, stroke->application))) << std::endl;
    }
    return status;
}

// An empty list of ids stands for all gestures. The set goes to standard output and errors go to
// standard error, so a redirected file does not collect messages.
int export_set(const std::string& config_path, const std::vector<std::string>& ids) {
    auto loaded = load_config(config_path);
    if (!loaded) {
        std::cerr << loaded.error().message << "\n";
        return EXIT_USAGE_OR_CONFIG;
    }
    auto text = config::write_gesture_set(*loaded, ids);
    // An unknown id is reported as a code in the message field, which is put into words here;
    // other messages are printed as they are.
    if (!text) {
        std::cerr << "vortixa-cli: "
                  << (text.error().message == config::kGestureNotFoundCode ? "no gesture has one of these ids"
                                                                           : text.error().message)
                  << "\n";
        return EXIT_BAD_LINE;
    }
    std::cout << *text << std::endl;
    return 0;
}

// Ask is what applies without --on-conflict: conflicts are listed and the import is refused.
enum class OnConflict { Ask, Skip, Replace };

// Works in stages: lock, load, read the set, decide on each gesture, apply to a copy, save. Saving
// comes last, so a return from any earlier stage leaves the configuration file as it was. Keep new
// checks ahead of the save.
int import_set(const std::string& config_path, const std::string& set_path, OnConflict on_conflict,
               bool accept_commands) {
    // A running Vortixa would save what it read at start over the import; held to the end, so that one starting
    // meanwhile waits for the file this writes.
    const auto write_lock = config::lock_config_folder_for_writing(config_path);
    if (!write_lock) {
        // Only this code means that the application holds the folder; other failures to lock are
        // shown with their own message.
        if (write_lock.error().code == ErrorCode::Conflict)
            std::cerr << "vortixa-cli: nothing imported: Vortixa is running; quit it first (vortixa --quit) or "
                         "import from the settings page\n";
        else
            std::cerr << "vortixa-cli: nothing imported: " << write_lock.error().message << "\n";
        return EXIT_BAD_LINE;
    }
    auto loaded = load_config(config_path);
    if (!loaded) {
        std::cerr << loaded.error().message << "\n";
        return EXIT_USAGE_OR_CONFIG;
    }
    auto text = read_file(set_path);
    if (!text) {
        std::cerr << text.error().message << "\n";
        return EXIT_BAD_LINE;
    }
    auto bindings = config::parse_gesture_set(*text);
    if (!bindings) {
        std::cerr << set_path << ": " << bindings.error().message << "\n";
        return EXIT_BAD_LINE;
    }
    // Compares the set with the configuration and with itself. bindings is moved from here, so use
    // the candidates from now on.
    const auto candidates = recognition::prepare_import(*loaded, std::move(*bindings));
    std::vector<config::GestureBinding> incoming;
    // Runs parallel to incoming: the decision at an index belongs to the gesture at that index.
    // Every candidate adds one entry to each list, skipped ones included, and a new early exit
    // from the loop body would break the pairing.
    std::vector<recognition::ImportDecision> decisions;
    bool undecided = false;
    std::vector<std::string> commands;
    // Goes through the whole set before refusing anything, so a single run lists all the
    // conflicts.
    for (const auto& candidate : candidates) {
        incoming.push_back(candidate.binding);
        const auto& conflict = candidate.conflict;
        // Stays at its default for a gesture without a conflict, and also under Ask, where the
        // import is refused after the loop anyway.
        recognition::ImportDecision decision;
        if (conflict.level != config::GestureConflictLevel::None) {
            std::cerr << "“" << candidate.binding.name << "” is "
                      << (conflict.level == config::GestureConflictLevel::Duplicate ? "nearly identical to"
                                                                                    : "similar to")
                      << " “" << conflict.binding_name.value_or("") << "”"
                      << (candidate.conflict_in_set ? " earlier in the set" : "") << "\n";
            undecided = undecided || on_conflict == OnConflict::Ask;
            // Skip needs only the choice, while Replace also carries the id of the gesture to be
            // replaced, which may belong to the configuration or to an earlier gesture of the set.
            if (on_conflict == OnConflict::Skip)
                decision.choice = recognition::ImportChoice::Skip;
            else if (on_conflict == OnConflict::Replace)
                decision = {recognition::ImportChoice::Replace, conflict.binding_id};
        }
        // Commands of skipped gestures are left out: if the only command in a set belongs to a
        // skipped gesture, the import needs no --accept-commands.
        if (decision.choice != recognition::ImportChoice::Skip) {
            for (const auto& entry : config::shell_commands_of(candidate.binding))
                commands.push_back("“" + candidate.binding.name + "” runs: " + entry);
        }
        decisions.push_back(decision);
    }
    // Comes before the commands are shown, because which of them would be imported depends on how
    // the conflicts are settled.
    if (undecided) {
        std::cerr << "vortixa-cli: nothing imported; choose --on-conflict skip or --on-conflict replace\n";
        return EXIT_BAD_LINE;
    }
    // Shown even when they have been accepted, and on standard error, which leaves standard output
    // to the summary line.
    for (const auto& line : commands)
        std::cerr << line << "\n";
    if (!commands.empty() && !accept_commands) {
        std::cerr << "vortixa-cli: nothing imported; the set runs shell commands: read them, then import with "
                     "--accept-commands\n";
        return EXIT_BAD_LINE;
    }
    config::AppConfig edited = *loaded;
    auto outcome = recognition::apply_import(edited, incoming, decisions);
    if (!outcome) {
        std::cerr << "vortixa-cli: nothing imported: " << outcome.error().message << "\n";
        return EXIT_BAD_LINE;
    }
    // write_lock is still held here and is released only when the function returns, after the file
    // has been written.
    if (auto saved = config::save_config_to_path(edited, config_path); !saved) {
        std::cerr << saved.error().message << "\n";
        return EXIT_USAGE_OR_CONFIG;
    }
    std::cout << "added " << outcome->added << ", replaced " << outcome->replaced << ", skipped " << outcome->skipped
              << std::endl;
    return 0;
}

// Reads all of standard input as one document, so unlike the lines of recognize the list of points
// may span several lines.
int build_template() {
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    auto document = json::parse_strict(input);
    if (!document) {
        std::cerr << document.error().message << "\n";
        return EXIT_BAD_LINE;
    }
    auto points = json::read<std::vector<gesture::GesturePoint>>(*document, "");
    if (!points) {
        std::cerr << points.error().message << "\n";
        return EXIT_BAD_LINE;
    }
    // A stroke that yields no template is a valid answer rather than an error: "null" is printed
    // and the status is 0.
    const auto symbol = gesture::build_symbol_template(*points);
    std::cout << (symbol ? dump(config::to_json(*symbol)) : std::string("null")) << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before any input or output. From here on, C stdio and the C++ streams are no
    // longer kept in order with each other, so do not mix printf with std::cout.
    std::ios::sync_with_stdio(false);
    // The configuration's text is freed before matching starts. Kept in the heap instead of a mapping of its own
    // (the allocator maps blocks of its size apart and unmaps them when freed), its memory is reused by the matcher
    // rather than handed back to the system and faulted in again page by page, which takes a tenth of the loading
    // time of a large configuration.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The views point into argv, which lasts as long as the program; the program's own name is
    // left out, so args[0] is the command.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "recognize" && args[1] == "--config")
        return recognize(std::string(args[2]));
    if (args.size() == 1 && args[0] == "template")
        return build_template();
    if (args.size() >= 3 && args[0] == "export" && args[1] == "--config") {
        std::vector<std::string> ids;
        bool well_formed = true;
        // Reads pairs of --id and a value. Once a pair is wrong the flag stays false and no
        // further value is read: in "export --config P --id a --id" the last --id at index 5 has
        // no partner, since the size is 6.
        for (std::size_t i = 3; i < args.size(); i += 2) {
            well_formed = well_formed && args[i] == "--id" && i + 1 < args.size();
            if (well_formed)
                ids.emplace_back(args[i + 1]);
        }
        // A malformed command line is not reported here but falls through to the message and usage
        // at the end, as it does for import.
        if (well_formed)
            return export_set(std::string(args[2]), ids);
    }
    if (args.size() >= 4 && args[0] == "import" && args[1] == "--config") {
        OnConflict on_conflict = OnConflict::Ask;
        bool accept_commands = false;
        bool well_formed = true;
        // Options are accepted only after the file, in any order; when --on-conflict is repeated,
        // the last one counts.
        for (std::size_t i = 4; i < args.size() && well_formed; ++i) {
            if (args[i] == "--accept-commands") {
                accept_commands = true;
            } else if (args[i] == "--on-conflict" && i + 1 < args.size() &&
                       (args[i + 1] == "skip" || args[i + 1] == "replace")) {
                on_conflict = args[i + 1] == "skip" ? OnConflict::Skip : OnConflict::Replace;
                // Steps over the option's value; the loop's own increment then moves on to the
                // next option.
                ++i;
            } else {
                well_formed = false;
            }
        }
        if (well_formed)
            return import_set(std::string(args[2]), std::string(args[3]), on_conflict, accept_commands);
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << USAGE << HELP;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "vortixa-cli " << VORTIXA_VERSION << "\n";
        return 0;
    }
    // Without any arguments, only the usage is printed, still with status 2.
    if (!args.empty()) {
        // Well-formed commands have returned by now, so a known name here means that its arguments
        // were wrong, as in "--version extra". A new command has to be added to this list too, or
        // its misuse is reported as an unknown command.
        const bool known = args[0] == "recognize" || args[0] == "template" || args[0] == "export" ||
                           args[0] == "import" || args[0] == "--help" || args[0] == "-h" || args[0] == "--version";
        if (known)
            std::cerr << "vortixa-cli: wrong arguments for '" << args[0] << "'\n";
        else
            std::cerr << "vortixa-cli: unknown " << (args[0].starts_with('-') ? "option" : "command") << " '" << args[0]
                      << "'\n";
    }
    std::cerr << USAGE;
    return EXIT_USAGE_OR_CONFIG;
}
