#pragma once

#include <chrono>
#include <mutex>
#include <vector>

namespace vortixa::linux_backend {

/// The ledger of clicks Vortixa itself posts, shared by the click replayer and the listener: a press the replayer
/// announced is handed on untouched instead of entering the capture logic. Only Vortixa's own clicks are in it, so
/// XTest input from tests or software KVMs is captured like any other. Any thread.
class SyntheticClickLedger {
public:
    /// How long an announced press stays expected.
    static constexpr std::chrono::milliseconds kExpiry{1000};

    /// Announces a synthetic press of X button `button`, just before it is posted.
    void expect(int button);
    /// True, and forgets the announcement, when a synthetic press of `button` is expected. Never waits for more
    /// than the ledger's own short lock (the listener calls it for every press).
    bool consume(int button);

private:
    struct Entry {
        int button;
        std::chrono::steady_clock::time_point expires;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

}  // namespace vortixa::linux_backend
