#pragma once

#include "config/app_config.h"
#include "shell/app_state.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::testing {

/// Stands in for the configuration file: remembers every saved configuration, and fails while `failure` is set.
class FakeConfigStore {
public:
    shell::ConfigSaver saver();

    void fail_with(std::optional<std::string> message);
    std::vector<config::AppConfig> saved() const;
    size_t save_count() const;

private:
    struct State {
        mutable std::mutex mutex;
        std::vector<config::AppConfig> saved;
        std::optional<std::string> failure;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace vortixa::testing
