#pragma once

#include "harness/x_driver.h"

#include <filesystem>
#include <string>

namespace vortixa::integration {

/// The folder that keeps the screenshots tests take as evidence (build/test-screenshots), created on first use.
std::filesystem::path screenshot_folder();

/// Writes `shot` as a PNG image to `screenshot_folder()/name` ("name" without extension) and returns the path.
/// Failures to write are reported on standard error and otherwise ignored: a screenshot is evidence, not a result.
std::filesystem::path keep_screenshot(const Screenshot& shot, const std::string& name);

}  // namespace vortixa::integration
