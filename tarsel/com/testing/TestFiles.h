// A folder of a test's own below the system's temporary folder, and whole-file reads for tests.
// mkdtemp makes the name unique, so tests of one process and of processes that run side by side
// never share a folder. The folder goes with everything in it when the object goes: at the end of
// the test, and as well when a failed assertion returns from the test early or an exception
// leaves it.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarsel::com::testing {

class TempFolder {
public:
    /// Makes `<temporary folder>/<prefix>-XXXXXX` (the X's chosen by mkdtemp); throws when it
    /// cannot. The prefix may hold any character a file name may (quotes, spaces, backslashes).
    explicit TempFolder(std::string_view prefix = "gw-test") : path(made(prefix)) {}
    ~TempFolder() {
        std::error_code ignored;
        giveRightsBack(path);
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path path;

    /// The path of `name` inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }
    std::string file(const std::filesystem::path& name) const { return (path / name).string(); }
    /// Writes `bytes` into `name` (making the folders on the way), replacing what was there; the
    /// file's path.
    std::string write(const std::filesystem::path& name, std::string_view bytes) const {
        const std::filesystem::path target = path / name;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + target.string());
        return target.string();
    }
    std::string write(const std::filesystem::path& name, const std::vector<char>& bytes) const {
        return write(name, std::string_view(bytes.data(), bytes.size()));
    }

private:
    static std::filesystem::path made(std::string_view prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        return pattern;
    }
    // A test that takes the rights of a file or folder away (to see it refused) must not make the
    // folder outlive it: the owner gets them back before the removal.
    static void giveRightsBack(const std::filesystem::path& at) {
        std::error_code ignored;
        const auto status = std::filesystem::symlink_status(at, ignored);
        if (status.type() == std::filesystem::file_type::symlink) return;
        std::filesystem::permissions(at, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        if (status.type() != std::filesystem::file_type::directory) return;
        for (std::filesystem::directory_iterator entry(at, ignored), end; !ignored && entry != end;
             entry.increment(ignored)) {
            giveRightsBack(entry->path());
        }
    }
};

/// The bytes of a file; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<char> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tarsel::com::testing
