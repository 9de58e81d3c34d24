/*
 * Saves the bytes of a configuration file that would not load beside the original, and explains in
 * words where such text goes wrong. Saving looks through the directory for earlier copies, answers
 * an identical one when there is one, and otherwise writes a new file before trimming the oldest.
 * No state is held between calls: the file names are the only record, so the name built when
 * saving and the parsing in kept_copies must stay in step. The explanation works on the text alone
 * and touches no file.
 */
#include "config/damaged_copies.h"

#include "common/file_writing.h"
#include "common/system_error.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "config/config_json.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vortixa::config {
namespace {

namespace fs = std::filesystem;

// Fixed width with the largest unit first, so sorting stamps as text sorts them by time. The stamp
// must stay free of "-", because kept_copies takes the first one after the prefix as the start of
// the number.
std::string utc_stamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::string copy_prefix(const fs::path& path) { return path.filename().string() + ".damaged-"; }

// The copies kept for `path`, oldest first: by the time in the name, then by the "-2", "-3" of copies made in the
// same second.
std::vector<fs::path> kept_copies(const fs::path& path) {
    struct Kept {
        std::string stamp;
        unsigned long number;
        fs::path path;
    };
    std::vector<Kept> kept;
    std::error_code error;
    const std::string prefix = copy_prefix(path);
    // A directory that cannot be opened gives no entries here, so the caller sees an empty list
    // instead of an error.
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        const std::string rest = name.substr(prefix.size());
        // "20270101T203000Z-2" splits into the stamp and 2. Without a dash the whole rest is the
        // stamp and the number is 1, which puts the plain name before its "-2".
        const auto dash = rest.find('-');
        const std::string number = dash == std::string::npos ? std::string() : rest.substr(dash + 1);
        kept.push_back(
            {rest.substr(0, dash), number.empty() ? 1 : std::strtoul(number.c_str(), nullptr, 10), entry.path()});
    }
    // The number is compared as a number: as text, "-10" would sort before "-2".
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number); });
    std::vector<fs::path> copies;
    for (auto& copy : kept)
        copies.push_back(std::move(copy.path));
    return copies;
}

// A copy that cannot be opened or read to its end counts as different, so the bytes are then saved
// anew.
bool holds(const fs::path& copy, std::string_view bytes) {
    UniqueFd file(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return false;
    std::string content;
    char buffer[65536];
    ssize_t count;
    while ((count = ::read(file.get(), buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<std::size_t>(count));
        // Stopping here keeps memory near the size of `bytes`, however large the file on disk is.
        if (content.size() > bytes.size())
            return false;
    }
    return count == 0 && content == bytes;
}

Error keep_error(const fs::path& path, const Error& cause) {
    return make_error(ErrorCode::Storage,
                      "Could not keep a copy of the damaged file " + path.string() + ": " + cause.message);
}

}  // namespace

Result<std::optional<fs::path>> keep_damaged_copy(const fs::path& path, std::string_view bytes) {
    if (bytes.empty())
        return std::optional<fs::path>();
    std::vector<fs::path> copies = kept_copies(path);
    for (const auto& copy : copies) {
        if (holds(copy, bytes))
            return std::optional<fs::path>(copy);
    }

    // The stamp is taken once, so every attempt below varies only the number.
    const fs::path base = path.parent_path() / (copy_prefix(path) + utc_stamp());
    fs::path copy = base;
    int created = -1;
    for (int attempt = 2;; ++attempt) {
        // O_EXCL makes the test for a free name and the creation one step, so two processes cannot
        // both take the same name.
        created = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (created >= 0)
            break;
        if (errno != EEXIST || attempt > 1000)
            return keep_error(path, system_error(errno));
        copy = base;
        copy += "-" + std::to_string(attempt);
    }
    UniqueFd file(created);
    auto written = write_fully(file.get(), bytes);
    // Each step runs only if the one before succeeded, so the first error is the one reported.
    if (written && ::fsync(file.get()) != 0)
        written = system_error(errno);
    if (written && !file.close())
        written = system_error(errno);
    if (!written) {
        // A partial copy would pass for the user's file.
        ::unlink(copy.c_str());
        return keep_error(path, written.error());
    }

    // The new copy goes last whatever the clock says, so the trimming below cannot pick it. With
    // five already kept, the list reaches six and one is removed.
    copies.push_back(copy);
    while (copies.size() > kDamagedCopiesKept) {
        std::error_code ignored;
        // A failed removal is ignored because the new copy is already saved; the entry still
        // leaves the list, so the loop ends.
        fs::remove(copies.front(), ignored);
        copies.erase(copies.begin());
    }
    return std::optional<fs::path>(copy);
}

std::string damage_description(std::string_view text) {
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto decoded = decode_utf8_at(text, i);
        if (!decoded || !is_valid_utf8(text.substr(i, decoded->length)))
            return "not UTF-8 from line " + std::to_string(line) + ", column " + std::to_string(i - line_start + 1) +
                   " (byte " + std::to_string(i + 1) + ")";
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
        i += decoded->length;
    }
    auto parsed = parse_app_config(text);
    return parsed ? std::string() : parsed.error().message;
}

}  // namespace vortixa::config
