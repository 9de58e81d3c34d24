// Runs the built vortixa-cli on files, as a user replaying recognition traces would.
#include "config/config_folder_lock.h"
#include "config/config_json.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#ifdef VORTIXA_CLI_PATH

namespace vortixa {
namespace {

namespace fs = std::filesystem;

// The outcome of one run. The status stays -1 if there was no normal exit to take it from.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test a temporary folder of its own, which holds the configurations it writes as well
// as the input and output files of the program, and removes it afterwards.
class VortixaCli : public ::testing::Test {
protected:
    VortixaCli() {
        std::string pattern = (fs::temp_directory_path() / "vortixa-cli-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // folder's name can only be read from that string after the call.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~VortixaCli() override {
        std::error_code ignored;
        // The overload with an error code does not throw. An exception leaving a destructor would
        // end the whole test program.
        fs::remove_all(dir, ignored);
    }

    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    // Runs the program through the shell with its three standard streams tied to files in the test
    // folder. The arguments are pasted in as they are, so callers must put quotes around their
    // paths. Every run overwrites the files of the one before, which is why the results are handed
    // back as strings.
    CliRun run(const std::string& arguments, const std::string& input) {
        write(dir / "in", input);
        const std::string command = std::string("'") + VORTIXA_CLI_PATH + "' " + arguments + " < '" +
                                    (dir / "in").string() + "' > '" + (dir / "out").string() + "' 2> '" +
                                    (dir / "err").string() + "'";
        // system returns a wait status and not an exit code, so the code has to be unpacked, and
        // only after a normal exit. The shell passes on the program's own code as its result. By
        // then the program has ended and its output files are complete.
        const int status = std::system(command.c_str());
        return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(dir / "out"), read(dir / "err")};
    }

    /// With `caret_sample`, the "vee" binding also holds a caret (an upside-down V) as an extra sample. With
    /// `per_application`, the V sends Ctrl+Shift+T in xterm and the swipe applies only in Firefox.
    fs::path write_config(bool caret_sample = false, bool per_application = false) {
        config::AppConfig config;
        config.bindings.push_back(
            testing::binding_for("vee", testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}})));
        // This changes the "vee" binding only because "swipe" has not been added yet; the same
        // test after the next push_back reaches "swipe".
        if (per_application)
            config.bindings.back().action_overrides.push_back(
                {{"xterm.desktop"}, {actions::ActionType::SendShortcut, "Ctrl+Shift+T"}});
        if (caret_sample) {
            // The helper builds a whole binding, of which only the template is used. As the first
            // extra sample it gets index 1, after the main template at 0.
            config.bindings.back().extra_templates.push_back(
                *testing::binding_for("", testing::polyline_stroke({{100, 220}, {160, 100}, {220, 220}}))
                     .symbol_template);
        }
        config.bindings.push_back(testing::binding_for("swipe", testing::line_stroke({400, 300}, {100, 300})));
        if (per_application)
            config.bindings.back().only_in_applications = {"firefox.desktop"};
        const auto text = config::write_app_config_text(config);
        EXPECT_TRUE(text.has_value());
        // The file name is fixed, so a second call in the same test replaces the configuration of
        // the first.
        write(dir / "config.json", text.value());
        return dir / "config.json";
    }

    fs::path dir;
};

// The newline at the end adds no entry, but an empty line in the middle does, so a stray blank
// line in the output changes the count.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(VortixaCli, RecognizeAnswersOneLinePerStrokeAndGoesOnAfterBadLines) {
    const auto config = write_config();
    // A trace line of recognition.jsonl: points relative to the first one, other keys ignored.
    const std::string trace_line = R"({"algorithm":"ordered-dtw-v3","matchedBindingId":null,)"
                                   R"("points":[{"x":0,"y":0},{"x":60,"y":120},{"x":120,"y":0}]})";
    // Seven lines go in and five answers come out: the empty line and the one of spaces are passed
    // over, while each of the other six characters of trouble below gets its own answer.
    const CliRun result = run("recognize --config '" + config.string() + "'",
                              trace_line + "\n\n   \n" + "not json\n" + R"({"points":[{"x":0,"y":0}]})" + "\n" +
                                  R"({"stroke":[]})" + "\n" + "[1,2]\n");
    // A single bad line is enough for status 1, even though the lines around it are answered.
    EXPECT_EQ(result.status, 1);
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 5u);

    // The ordered variant keeps the keys as they were written; plain nlohmann::json sorts them,
    // and the check of their order below would mean nothing.
    const auto accepted = nlohmann::ordered_json::parse(lines[0]);
    std::vector<std::string> keys;
    for (const auto& item : accepted.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"matchedBindingId", "rejectedReason", "score", "confidence",
                                              "matchThreshold", "topCandidates", "matchedSampleIndex"}));
    EXPECT_EQ(accepted["matchedBindingId"], "vee");
    EXPECT_EQ(accepted["rejectedReason"], nullptr);
    EXPECT_EQ(accepted["matchThreshold"], 0.75);
    EXPECT_EQ(accepted["topCandidates"][0]["bindingId"], "vee");
    EXPECT_EQ(accepted["topCandidates"][0]["sampleIndex"], 0);
    EXPECT_EQ(accepted["matchedSampleIndex"], 0);

    EXPECT_TRUE(nlohmann::json::parse(lines[1]).contains("error"));
    // A stroke that is too short is an ordinary rejection with all its keys and not an error. The
    // text is compared as a whole, so the way numbers are written, such as 0.0, is fixed too.
    EXPECT_EQ(lines[2], R"({"matchedBindingId":null,"rejectedReason":"stroke-too-short","score":null,)"
                        R"("confidence":0.0,"matchThreshold":0.75,"topCandidates":[],"matchedSampleIndex":null})");
    EXPECT_NE(lines[3].find(R"("error":)"), std::string::npos);
    EXPECT_NE(lines[3].find("points"), std::string::npos);  // the message names the missing key
    // Valid JSON, but an array and not an object with points.
    EXPECT_TRUE(nlohmann::json::parse(lines[4]).contains("error"));
}

TEST_F(VortixaCli, ReplayAgainstAConfigurationWithAnAddedSampleShowsTheStrokesItWins) {
    // The middle point goes to y = -120 where the V goes to +120. The line has no newline at its
    // end and must be answered all the same.
    const std::string caret = R"({"points":[{"x":0,"y":0},{"x":60,"y":-120},{"x":120,"y":0}]})";
    const auto before = nlohmann::json::parse(run("recognize --config '" + write_config().string() + "'", caret).out);
    EXPECT_EQ(before["matchedBindingId"], nullptr);
    const auto after =
        nlohmann::json::parse(run("recognize --config '" + write_config(true).string() + "'", caret).out);
    EXPECT_EQ(after["matchedBindingId"], "vee");
    // The answer names the sample that won: 0 would be the V itself, 1 is the added caret.
    EXPECT_EQ(after["matchedSampleIndex"], 1);
}

// A trace line names the application it was drawn over; the replay then sees the gestures that apply there and
// answers the action that ran. A line without the key is answered as before.
TEST_F(VortixaCli, ALineNamingItsApplicationIsReplayedOverThatApplication) {
    const auto config = write_config(false, true);
    const std::string vee = R"("points":[{"x":0,"y":0},{"x":60,"y":120},{"x":120,"y":0}])";
    const std::string swipe = R"("points":[{"x":300,"y":0},{"x":0,"y":0}])";
    // In order: the V over xterm, the V over no application, the swipe over Firefox, the swipe
    // over xterm, and the swipe without the key.
    const CliRun result =
        run("recognize --config '" + config.string() + "'",
            "{" + vee + R"(,"application":"xterm.desktop"})" + "\n" + "{" + vee + R"(,"application":null})" + "\n" +
                "{" + swipe + R"(,"application":"firefox.desktop"})" + "\n" + "{" + swipe +
                R"(,"application":"xterm.desktop"})" + "\n" + "{" + swipe + "}\n");
    // A stroke that matches nothing is still a valid answer, so the rejected lines do not raise
    // the status.
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 5u);
    struct Expected {
        const char* matched;  // null: rejected
        const char* action;   // null: none
        nlohmann::json override_index;
    };
    // Four entries for five lines: the last line has no application and is checked separately,
    // since its answer lacks the keys read in the loop.
    const Expected expected[] = {
        {"vee", R"({"type":"sendShortcut","shortcut":"Ctrl+Shift+T"})", 0},
        {"vee", R"({"type":"openUrl","url":"https://example.com/vee"})", nullptr},
        {"swipe", R"({"type":"openUrl","url":"https://example.com/swipe"})", nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(lines[i]);
        const auto answer = nlohmann::ordered_json::parse(lines[i]);
        // The null pointer is turned into a JSON null before a string is made of it, as a JSON
        // string cannot be built from a null pointer.
        EXPECT_EQ(answer["matchedBindingId"], expected[i].matched ? nlohmann::json(expected[i].matched) : nullptr);
        EXPECT_EQ(answer["action"].dump(), expected[i].action ? expected[i].action : "null");
        EXPECT_EQ(answer["actionOverride"], expected[i].override_index);
        // The key is repeated even when its value was null, which tells such an answer from one to
        // a line without it.
        EXPECT_TRUE(answer.contains("application"));
    }
    const auto plain = nlohmann::json::parse(lines[4]);
    EXPECT_EQ(plain["matchedBindingId"], nullptr);  // over an unknown application the swipe is no candidate
    EXPECT_FALSE(plain.contains("action"));
}

// A set exported from one configuration and imported into another: new ids, per-application actions kept; a
// conflict or a shell command stops the import until the user says what to do, and a file that is not a set is
// refused; a refused import leaves the configuration's bytes as they were.
TEST_F(VortixaCli, ExportedGesturesImportIntoAnotherConfigurationOnlyOnceConflictsAndCommandsAreDecided) {
    const auto source = write_config(false, true);
    const CliRun exported = run("export --config '" + source.string() + "' --id vee", "");
    ASSERT_EQ(exported.status, 0) << exported.err;
    write(dir / "set.json", exported.out);

    config::AppConfig target;
    // A swipe to the right resembles neither the V nor the swipe to the left, so the first import
    // meets no conflict.
    target.bindings.push_back(testing::binding_for("mine", testing::line_stroke({100, 300}, {400, 300})));
    // A shell command already in the receiving configuration needs no consent. The first import
    // below succeeds without --accept-commands because the set itself brings none.
    target.bindings[0].action = {actions::ActionType::RunShellCommand, "echo mine"};
    const auto target_text = config::write_app_config_text(target).value();
    write(dir / "target.json", target_text);
    const std::string import =
        "import --config '" + (dir / "target.json").string() + "' '" + (dir / "set.json").string() + "'";

    const CliRun plain = run(import, "");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "added 1, replaced 0, skipped 0\n");
    const auto imported = config::parse_app_config(read(dir / "target.json")).value();
    ASSERT_EQ(imported.bindings.size(), 2u);
    // The imported gesture is added after the existing one and gets a new id, so the id in the set
    // cannot be used to find it again.
    EXPECT_NE(imported.bindings[1].id, "vee");
    EXPECT_EQ(imported.bindings[1].action_overrides.size(), 1u);

    // Again: now the V is there, a conflict.
    const std::string after_first = read(dir / "target.json");
    const CliRun conflicting = run(import, "");
    EXPECT_EQ(conflicting.status, 1);
    EXPECT_NE(conflicting.err.find("nearly identical to"), std::string::npos) << conflicting.err;
    // The bytes are compared, not the parsed contents, so even rewriting the same settings in
    // another form would fail.
    EXPECT_EQ(read(dir / "target.json"), after_first);
    const CliRun skipped = run(import + " --on-conflict skip", "");
    EXPECT_EQ(skipped.out, "added 0, replaced 0, skipped 1\n") << skipped.err;
    const CliRun replaced = run(import + " --on-conflict replace", "");
    EXPECT_EQ(replaced.out, "added 0, replaced 1, skipped 0\n") << replaced.err;
    // Replacing puts the gesture in the place of the one it resembles, so there are still two.
    EXPECT_EQ(config::parse_app_config(read(dir / "target.json")).value().bindings.size(), 2u);

    // A set that runs a shell command: shown, and imported only when accepted.
    write(dir / "commands.json", run("export --config '" + (dir / "target.json").string() + "'", "").out);
    write(dir / "fresh.json", config::write_app_config_text(config::AppConfig{}).value());
    const std::string into_fresh =
        "import --config '" + (dir / "fresh.json").string() + "' '" + (dir / "commands.json").string() + "'";
    const CliRun unaccepted = run(into_fresh, "");
    EXPECT_EQ(unaccepted.status, 1);
    EXPECT_NE(unaccepted.err.find("runs: echo mine"), std::string::npos) << unaccepted.err;
    // The refusal covers the whole set: the V, which runs no command, is not imported on its own
    // either.
    EXPECT_EQ(config::parse_app_config(read(dir / "fresh.json")).value().bindings.size(), 0u);
    EXPECT_EQ(run(into_fresh + " --accept-commands", "").status, 0);
    EXPECT_EQ(config::parse_app_config(read(dir / "fresh.json")).value().bindings.size(), 2u);

    // The configuration file itself is not a set.
    const CliRun not_a_set =
        run("import --config '" + (dir / "fresh.json").string() + "' '" + source.string() + "'", "");
    EXPECT_EQ(not_a_set.status, 1);
    EXPECT_NE(not_a_set.err.find("This file is not a Vortixa gesture set"), std::string::npos) << not_a_set.err;
    // Asking for an id that is not in the configuration is an error and does not give an empty
    // set.
    EXPECT_EQ(run("export --config '" + source.string() + "' --id nobody", "").status, 1);
}

// Two gestures of one shape in one set: the later one is a conflict with the earlier, decided as a conflict with a
// gesture already there is (skipped, or taking the earlier one's place), so the two never both arrive and collide.
TEST_F(VortixaCli, AGestureLikeAnEarlierOneOfTheSameSetIsAConflictToo) {
    config::AppConfig source;
    for (const char* name : {"First V", "Second V"}) {
        source.bindings.push_back(
            testing::binding_for(name, testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}})));
        source.bindings.back().name = name;
    }
    write(dir / "source.json", config::write_app_config_text(source).value());
    // Exporting does not look for likeness, so both gestures reach the set and the import has to
    // deal with them.
    write(dir / "set.json", run("export --config '" + (dir / "source.json").string() + "'", "").out);
    const std::string fresh = config::write_app_config_text(config::AppConfig{}).value();
    const std::string import =
        "import --config '" + (dir / "target.json").string() + "' '" + (dir / "set.json").string() + "'";
    struct Case {
        const char* option;
        int status;
        const char* answer;
        std::vector<std::string> names;  // the configuration's gestures afterwards
    };
    // With "replace" the second gesture takes the place of the first before either has reached the
    // configuration. That counts as one added and one skipped; "replaced" stays 0 because nothing
    // that was already there has gone.
    const Case cases[] = {
        {"", 1, "", {}},
        {" --on-conflict skip", 0, "added 1, replaced 0, skipped 1\n", {"First V"}},
        {" --on-conflict replace", 0, "added 1, replaced 0, skipped 1\n", {"Second V"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Every case starts again from an empty configuration, or the gesture imported by one
        // would be a conflict for the next.
        write(dir / "target.json", fresh);
        const CliRun result = run(import + c.option, "");
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.answer);
        // The likeness is reported in all three cases, also when an option has already decided
        // what happens.
        EXPECT_NE(result.err.find("“Second V” is nearly identical to “First V” earlier in the set"), std::string::npos)
            << result.err;
        const auto imported = config::parse_app_config(read(dir / "target.json"));
        ASSERT_TRUE(imported.has_value());
        std::vector<std::string> names;
        for (const auto& binding : imported->bindings)
            names.push_back(binding.name);
        EXPECT_EQ(names, c.names);
    }
}

// A running Vortixa holds its configuration folder and would save what it read at start over an import, so the
// import is refused while the lock is held, and leaves the folder as it was; a lock file nobody holds (left by a
// crash) or none at all lets it through.
TEST_F(VortixaCli, ImportIsRefusedWhileVortixaHoldsTheConfigurationFolder) {
    enum class Lock { NoFile, LeftByACrash, HeldByVortixa };
    struct Case {
        Lock lock;
        int status;
        std::string_view answer;
    };
    const Case cases[] = {
        {Lock::NoFile, 0, "added 1, replaced 0, skipped 0\n"},
        {Lock::LeftByACrash, 0, "added 1, replaced 0, skipped 0\n"},
        {Lock::HeldByVortixa, 1, ""},
    };
    const auto source = write_config();
    write(dir / "set.json", run("export --config '" + source.string() + "' --id vee", "").out);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lock));
        // A folder for each case, so that a lock file made in one cannot be found by the next.
        const fs::path home = dir / ("home-" + std::to_string(static_cast<int>(c.lock)));
        fs::create_directory(home);
        const std::string before = config::write_app_config_text(config::AppConfig{}).value();
        write(home / "config.json", before);
        // Declared inside the loop so that the lock lasts through the run of the program and is
        // released when the case ends.
        UniqueFd held;
        // Taking the lock creates the file, and letting go at once leaves it there with no holder,
        // just as after a crash.
        if (c.lock == Lock::LeftByACrash)
            config::hold_config_folder(home / "config.json").value().reset();
        if (c.lock == Lock::HeldByVortixa)
            held = config::hold_config_folder(home / "config.json").value();

        const CliRun imported =
            run("import --config '" + (home / "config.json").string() + "' '" + (dir / "set.json").string() + "'", "");
        EXPECT_EQ(imported.status, c.status) << imported.err;
        EXPECT_EQ(imported.out, c.answer);
        if (c.lock != Lock::HeldByVortixa) {
            EXPECT_EQ(config::parse_app_config(read(home / "config.json")).value().bindings.size(), 1u);
            // The import neither creates a lock file where there was none nor removes one it
            // finds.
            EXPECT_EQ(fs::exists(home / config::kInstanceLockName), c.lock != Lock::NoFile) << "made only by Vortixa";
            continue;
        }
        EXPECT_EQ(imported.err,
                  "vortixa-cli: nothing imported: Vortixa is running; quit it first (vortixa --quit) or import from "
                  "the settings page\n");
        EXPECT_EQ(read(home / "config.json"), before);
        // A refused import must not leave any further file behind, such as a half-written
        // configuration. The names are sorted because a directory is listed in no particular
        // order.
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(home))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"config.json", std::string(config::kInstanceLockName)}));
    }
}

TEST_F(VortixaCli, RecognizeSucceedsWhenEveryLineIsAStroke) {
    const auto config = write_config();
    // Absolute coordinates here, where a trace line is relative to its first point; the stroke is
    // recognised in either form.
    const CliRun result = run("recognize --config '" + config.string() + "'",
                              R"({"points":[{"x":400,"y":300},{"x":250,"y":300},{"x":100,"y":300}]})"
                              "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(nlohmann::json::parse(result.out)["matchedBindingId"], "swipe");
}

TEST_F(VortixaCli, UnreadableConfigurationStopsWithStatusTwo) {
    enum class Kind { Missing, File, Folder };
    struct Case {
        const char* name;
        // Says what is put at the path before the run; the contents matter only for a file.
        Kind kind;
        std::string contents;
        std::string message;
    };
    // An empty message is found in every text, so for "not json" the test only asks that something
    // is written to standard error.
    const Case cases[] = {
        {"missing", Kind::Missing, "", "could not read"},
        {"folder", Kind::Folder, "", "could not read"},
        {"empty", Kind::File, "", "unexpected end of input"},
        {"not json", Kind::File, "{", ""},
        {"missing key", Kind::File, R"({"bindings":[]})", "trigger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some of the names contain a space, which works because the path is quoted in the
        // command.
        const fs::path path = dir / (std::string(c.name) + ".json");
        if (c.kind == Kind::File)
            write(path, c.contents);
        if (c.kind == Kind::Folder)
            fs::create_directory(path);
        const CliRun result = run("recognize --config '" + path.string() + "'", "{\"points\":[]}\n");
        // Status 2 sets a configuration that cannot be used apart from status 1, which is given
        // for bad stroke lines. The line on standard input gets no answer, so standard output
        // stays empty.
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(result.err.empty());
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST_F(VortixaCli, TemplatePrintsTheTemplateOrNull) {
    // This command takes the bare array of points. The object with a "points" key that recognize
    // reads is refused at the end of this test.
    const CliRun built = run("template", R"([{"x":0,"y":0},{"x":50,"y":80},{"x":100,"y":0}])");
    EXPECT_EQ(built.status, 0);
    const auto symbol = nlohmann::json::parse(built.out);
    EXPECT_EQ(symbol["rawPoints"].size(), 3u);
    // The raw points are kept as drawn, three of them, next to the canonical form with its 64.
    EXPECT_EQ(symbol["normalizedPoints"].size(), 64u);

    const CliRun too_short = run("template", R"([{"x":0,"y":0},{"x":10,"y":0}])");
    // A stroke too short for a template is a valid question whose answer is null, so the status is
    // 0.
    EXPECT_EQ(too_short.status, 0);
    EXPECT_EQ(too_short.out, "null\n");

    const CliRun invalid = run("template", R"({"points":[]})");
    EXPECT_NE(invalid.status, 0);
    EXPECT_FALSE(invalid.err.empty());
}

TEST_F(VortixaCli, HelpAndVersionAnswerOnStandardOutputAndMistakesShowTheUsageOnStandardError) {
    struct Case {
        const char* arguments;
        int status;
        std::string out;  // what standard output starts with
        std::string err;  // what standard error starts with
    };
    const std::string usage = "Usage: vortixa-cli recognize --config PATH";
    // Help and version are answers and go to standard output with status 0; mistakes go to
    // standard error with status 2. Without any argument the usage appears alone, with no line in
    // front to name a mistake.
    const Case cases[] = {
        {"--help", 0, usage, ""},
        {"-h", 0, usage, ""},
        {"--version", 0, std::string("vortixa-cli ") + VORTIXA_VERSION + "\n", ""},
        {"frobnicate", 2, "", "vortixa-cli: unknown command 'frobnicate'\n" + usage},
        {"--frobnicate", 2, "", "vortixa-cli: unknown option '--frobnicate'\n" + usage},
        {"--version --help", 2, "", "vortixa-cli: wrong arguments for '--version'\n" + usage},
        {"recognize", 2, "", "vortixa-cli: wrong arguments for 'recognize'\n" + usage},
        {"recognize --config", 2, "", "vortixa-cli: wrong arguments for 'recognize'\n" + usage},
        {"template extra", 2, "", "vortixa-cli: wrong arguments for 'template'\n" + usage},
        {"", 2, "", usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliRun result = run(c.arguments, "");
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
        // Every text starts with the empty string, so the two checks above prove nothing where no
        // output is expected. These two make sure that the unused stream really is empty.
        EXPECT_EQ(result.out.empty(), c.out.empty());
        EXPECT_EQ(result.err.empty(), c.err.empty());
    }
}

}  // namespace
}  // namespace vortixa

#endif  // VORTIXA_CLI_PATH
