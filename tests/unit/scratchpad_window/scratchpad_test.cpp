/*
 * Follows the scratchpad through opening, committing and renaming, with fakes in place of the
 * window, clipboard, event bus and configuration store. Opening reads the stored size, creates or
 * moves the window, shows it and sends a reset event to the page; an already visible window is
 * only shown again. Committing writes the text to the clipboard and hides the window, after which
 * the size is stored in the configuration. The fakes record what was asked of them, so the tests
 * compare exact lists of operations, and the order within a list matters.
 */
#include "scratchpad_window/scratchpad.h"

#include "support/fake_config_saver.h"
#include "support/fake_desktop.h"
#include "support/fake_scratchpad.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vortixa::scratchpad_window {
namespace {

using Operations = std::vector<std::string>;

class ScratchpadTest : public ::testing::Test {
protected:
    // The display starts at x = 1280, not at 0, so a position computed without the display's
    // origin would not pass. The size of 600 x 300 lies above the minimum and is used unchanged.
    void SetUp() override {
        config::AppConfig initial;
        initial.tools.scratchpad.width = 600;
        initial.tools.scratchpad.height = 300;
        initial.appearance = config::AppearancePreference::Dark;
        state = std::make_shared<shell::AppState>(initial, std::nullopt, store.saver());
        window.display = Rect{1280, 0, 1280, 800};
    }

    /// A commit as the command makes it: on the window, then the size remembered.
    Result<bool> commit_note(const std::string& text) {
        // An error is handed straight back, so the size is not remembered after a failed commit;
        // the test with the refused clipboard depends on this.
        auto committed = VORTIXA_TRY(commit(window, clipboard, text));
        if (committed.size)
            remember_size(*state, *committed.size);
        return committed.copied;
    }

    // Keeps just the names in the order sent and drops the payloads, as the tests ask only how
    // often the page was reset.
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& [name, payload] : bus.events())
            names.push_back(name);
        return names;
    }

    config::AppConfig current() { return *state->copy_config(); }

    // Declared before the state that saves through it. Members are destroyed in reverse order, so
    // the store outlives the state.
    testing::FakeConfigStore store;
    std::shared_ptr<shell::AppState> state;
    testing::FakeScratchpadHost window;
    testing::FakeClipboard clipboard;
    testing::FakeEventBus bus;
};

// Centring adds half the free space to the display's origin: x = 1280 + (1280 - 600) / 2 = 1620
// and y = 0 + (800 - 300) / 2 = 250.
TEST_F(ScratchpadTest, FirstOpenCreatesTheWindowCentredOnTheDisplayUnderThePointerAndResetsThePage) {
    ASSERT_TRUE(open_from_app(*state, window, bus));
    EXPECT_EQ(window.operations, (Operations{"create Quick note (ESC or Ctrl+↵ to copy and close) at 1620,250 600x300",
                                             "move 1620,250", "show"}));
    EXPECT_EQ(window.appearance, config::AppearancePreference::Dark);
    EXPECT_EQ(events(), std::vector<std::string>{"scratchpad-reset"});
}

// The stored 300 x 100 is raised to the minimum of 450 x 180 before the window is placed, so the
// centre follows from the size in use: (1920 - 450) / 2 = 735 and (1080 - 180) / 2 = 450.
TEST_F(ScratchpadTest, SizeBelowTheMinimumAndAnUnknownDisplayStillGiveAUsableWindow) {
    ASSERT_TRUE(state->change_config([](config::AppConfig& c) -> Result<shell::ConfigChange> {
        c.tools.scratchpad.width = 300;
        c.tools.scratchpad.height = 100;
        return shell::ConfigChange::Changed;
    }));
    // Without a display the host cannot say where the pointer is; opening must still succeed with
    // an assumed one.
    window.display.reset();
    ASSERT_TRUE(open_from_app(*state, window, bus));
    // 450 x 180 on the assumed 1920 x 1080 display.
    EXPECT_EQ(window.operations.front(), "create Quick note (ESC or Ctrl+↵ to copy and close) at 735,450 450x180");
}

// Tells three states apart: no window yet, a visible one, and one hidden by a commit. The hidden
// one is reused, so there is a move but no second create.
TEST_F(ScratchpadTest, OpeningWhileVisibleOnlyFocusesAndOpeningAfterACommitStartsAfresh) {
    ASSERT_TRUE(open_from_app(*state, window, bus));
    window.operations.clear();
    ASSERT_TRUE(open_from_app(*state, window, bus));
    EXPECT_EQ(window.operations, Operations{"show"}) << "the window keeps its place and its text";
    // Still the single reset of the first opening. A second one would discard what the user is
    // typing.
    EXPECT_EQ(events().size(), 1u);

    ASSERT_TRUE(commit_note("note"));
    window.operations.clear();
    // A different display shows that the position is worked out anew at each opening: (1280 - 600)
    // / 2 = 340.
    window.display = Rect{0, 0, 1280, 800};
    ASSERT_TRUE(open_from_app(*state, window, bus));
    EXPECT_EQ(window.operations, (Operations{"move 340,250", "show"}));
    EXPECT_EQ(events(), (std::vector<std::string>{"scratchpad-reset", "scratchpad-reset"}));
}

// Blank text is not an error: the commit succeeds and answers false. Blankness only decides
// whether to copy; text that is copied keeps its surrounding spaces and line breaks.
TEST_F(ScratchpadTest, CommitCopiesTheTextAsTypedUnlessItIsBlank) {
    const struct {
        const char* text;
        bool copied;
    } cases[] = {
        {"  keep my spaces \n", true},
        {"第一行\n第二行", true},
        {" \t\n ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(open_from_app(*state, window, bus));
        // Emptied for each row, so the comparison sees only what this commit wrote.
        clipboard.written.clear();
        auto committed = commit_note(c.text);
        ASSERT_TRUE(committed);
        EXPECT_EQ(*committed, c.copied);
        EXPECT_EQ(clipboard.written, c.copied ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        EXPECT_FALSE(window.visible) << "the window hides either way";
    }
}

TEST_F(ScratchpadTest, CommitRemembersTheSizeNeverBelowTheMinimum) {
    ASSERT_TRUE(open_from_app(*state, window, bus));
    const struct {
        double width, height, stored_width, stored_height;
    } cases[] = {{640, 250, 640, 250}, {300, 100, 450, 180}};
    // The second row, 300 x 100, is below the minimum and must be stored as 450 x 180, so a tiny
    // window is not carried over to the next opening.
    for (const auto& c : cases) {
        window.current_size = Rect{0, 0, c.width, c.height};
        ASSERT_TRUE(commit_note("x"));
        EXPECT_EQ(current().tools.scratchpad.width, c.stored_width);
        EXPECT_EQ(current().tools.scratchpad.height, c.stored_height);
        EXPECT_EQ(store.saved().back().tools.scratchpad.width, c.stored_width) << "and saves it";
    }

    // A failed save keeps the note flow going: the text is copied and the window hides.
    store.fail_with("disk full");
    window.current_size = Rect{0, 0, 700, 400};
    ASSERT_TRUE(open_from_app(*state, window, bus));
    ASSERT_TRUE(commit_note("still copied"));
    EXPECT_FALSE(window.visible);
    // The new width stays in the running state although saving it failed, so the size is kept for
    // this session.
    EXPECT_EQ(current().tools.scratchpad.width, 700);
}

// The text is written before the window is hidden, so a refusal leaves the note on screen for
// another try. The window is set to 900 wide beforehand so that a wrongly remembered size would be
// noticed.
TEST_F(ScratchpadTest, ARefusedClipboardKeepsTheWindowOpenAndChangesNothing) {
    ASSERT_TRUE(open_from_app(*state, window, bus));
    window.current_size = Rect{0, 0, 900, 500};
    clipboard.refuse = true;
    auto committed = commit_note("important");
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().message, "Could not write to the clipboard");
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(current().tools.scratchpad.width, 600);
}

// No window has been opened here. The copy comes first, so the text is on the clipboard even
// though the commit then reports an error.
TEST_F(ScratchpadTest, CommitWithoutAWindowSaysSoAfterCopying) {
    auto committed = commit_note("typed before the window was gone");
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().message, "Scratchpad window is unavailable");
    EXPECT_EQ(clipboard.written.size(), 1u);
}

// An exception thrown inside change_config marks the state's lock as damaged, and later access
// answers with an error. Opening must pass that error on before it touches the window.
TEST_F(ScratchpadTest, OpeningWithADamagedConfigurationLockAnswersTheLockMessage) {
    try {
        (void)state->change_config(
            [](config::AppConfig&) -> Result<shell::ConfigChange> { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
    auto opened = open_from_app(*state, window, bus);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, "poisoned lock: another task failed inside");
    EXPECT_TRUE(window.operations.empty());
}

// Before the first opening there is nothing to rename, so the call must do nothing and, in
// particular, not create a window.
TEST_F(ScratchpadTest, TitleFollowsTheLanguageOnceTheWindowExists) {
    apply_localized_title(window, config::AppLanguage::Zh);
    EXPECT_TRUE(window.operations.empty());
    ASSERT_TRUE(open_from_app(*state, window, bus));
    window.operations.clear();
    apply_localized_title(window, config::AppLanguage::Zh);
    apply_localized_title(window, config::AppLanguage::ZhTw);
    EXPECT_EQ(window.operations, (Operations{"title 想写点什么？ (ESC 或 Ctrl+↵ 复制并关闭)",
                                             "title 想寫點什麼？ (ESC 或 Ctrl+↵ 複製並關閉)"}));
}

}  // namespace
}  // namespace vortixa::scratchpad_window
