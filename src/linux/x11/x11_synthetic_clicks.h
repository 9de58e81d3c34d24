#pragma once

#include <chrono>
#include <mutex>
#include <vector>

namespace vortixa::linux_backend {

/// The ledger of clicks Vortixa itself posts, shared by the click replayer and the listener: a press the replayer
/// announced is handed on untouched instead of entering the capture logic. Only Vortixa's own clicks are in it, so
/// XTest input from tests or software KVMs is captured like any other. A press matches an announcement by button
/// and root position (the replayer puts the pointer on the press location first), so a real press that arrives
/// while a replay is on its way is still captured. Any thread.
class SyntheticClickLedger {
public:
    /// How long an announced press stays expected.
    static constexpr std::chrono::milliseconds kExpiry{1000};

    /// Announces a synthetic press of X button `button` at root position (x, y), just before it is posted.
    void expect(int button, int x, int y);
    /// True, and forgets the announcement, when a synthetic press of `button` at (x, y) is expected. Never waits
    /// for more than the ledger's own short lock (the listener calls it for every press).
    bool consume(int button, int x, int y);

    /// Where the press being held was swallowed, in root coordinates: the listener notes it, and the replayer
    /// gives the click back there (the listener thread asks for the replay while it handles the release, after
    /// the note).
    struct Position {
        int x = 0;
        int y = 0;
    };
    void note_held_press(Position at);
    Position held_press() const;

private:
    struct Entry {
        int button;
        int x;
        int y;
        std::chrono::steady_clock::time_point expires;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Position m_held_press;
};

}  // namespace vortixa::linux_backend
