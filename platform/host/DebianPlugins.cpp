/*
 * Finds plug-ins by running dpkg-query for a package's file list, then keeping the paths that lie
 * in a plug-in folder, end in ".so" and export an entry function. The export test walks the ELF
 * section headers to the dynamic symbol table and compares names in its string table, so no
 * plug-in code runs. Failures are not reported: a child that cannot start or a file that cannot be
 * parsed just yields fewer results.
 */
#include "platform/host/DebianPlugins.h"

#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace gridwell::host {

namespace {

/// The lines `dpkg-query -L package` prints (its argument vector, no shell); none when dpkg
/// does not know the package.
std::vector<std::string> packageFiles(const std::string& package) {
    std::vector<std::string> lines;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return lines;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // Hides what dpkg-query prints to standard error, for example about a package it does not
    // know.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "dpkg-query", option = "-L", name = package;
    char* argv[] = {program.data(), option.data(), name.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "dpkg-query", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading; while it stayed open, read would not
    // report end of file and the loop below would hang.
    close(pipeEnds[1]);
    std::string text;
    // Drained before waitpid: a child with more output than the pipe holds would block on writing
    // and not exit.
    if (spawned == 0) {
        std::array<char, 4096> buffer;
        for (ssize_t n; (n = read(pipeEnds[0], buffer.data(), buffer.size())) > 0;)
            text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    // The text counts only if the child exited normally with status 0; otherwise the list is still
    // empty here.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return lines;
    std::size_t start = 0;
    // Each newline ends one path, so "/a\n/b\n" gives "/a" and "/b"; text after the last newline
    // is dropped.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

bool underPluginFolder(const std::string& path) {
    // The closing slash matters: it keeps "/usr/lib/vst3/..." from matching "/usr/lib/vst".
    return path.starts_with("/usr/lib/vst/") || path.starts_with("/usr/lib/lxvst/");
}

// False on a short read or a stream that has already failed, so a file that did not open is caught
// by the first call.
template <class T>
bool readAt(std::ifstream& file, std::uint64_t offset, T& value) {
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(&value), sizeof value);
    return static_cast<bool>(file);
}

}  // namespace

const std::vector<std::string>& debianPluginPackages() {
    static const std::vector<std::string> packages = {"dpf-plugins-vst", "zynaddsubfx-vst", "lsp-plugins-vst",
                                                      "dragonfly-reverb-vst"};
    return packages;
}

bool exportsPluginEntry(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    // Section headers are addressed below by sizeof(Elf64_Shdr), which is right only if the file
    // uses that entry size.
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr symbols{};
        if (!readAt(file, header.e_shoff + std::uint64_t{i} * sizeof(Elf64_Shdr), symbols)) return false;
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym)) continue;
        Elf64_Shdr names{};
        // For a symbol table, sh_link is the section index of the string table that holds its
        // names.
        if (symbols.sh_link >= header.e_shnum ||
            !readAt(file, header.e_shoff + std::uint64_t{symbols.sh_link} * sizeof(Elf64_Shdr), names))
            return false;
        for (std::uint64_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol{};
            if (!readAt(file, symbols.sh_offset + k * sizeof(Elf64_Sym), symbol)) return false;
            // An undefined symbol is one the library imports, so it does not count as an export.
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC ||
                symbol.st_name >= names.sh_size)
                continue;
            // Room for 15 characters and a zero. "VSTPluginMain" has 13, so a longer name such as
            // "VSTPluginMainEx" still compares as different.
            char name[16] = {};
            file.seekg(static_cast<std::streamoff>(names.sh_offset + symbol.st_name));
            file.read(name, sizeof name - 1);
            // A name near the end of the file makes the 15-byte read come up short; the error
            // state has to go before the next symbol is read.
            file.clear();
            if (std::strcmp(name, "VSTPluginMain") == 0 || std::strcmp(name, "main") == 0) return true;
        }
    }
    return false;
}

std::vector<std::string> packagePlugins(const std::string& package) {
    std::vector<std::string> plugins;
    for (const std::string& path : packageFiles(package)) {
        if (!underPluginFolder(path) || !path.ends_with(".so")) continue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error) || !exportsPluginEntry(path)) continue;
        plugins.push_back(path);
    }
    std::sort(plugins.begin(), plugins.end());
    return plugins;
}

// Sorted within each package only; the packages keep their listed order.
std::vector<std::string> installedDebianPlugins() {
    std::vector<std::string> plugins;
    for (const std::string& package : debianPluginPackages()) {
        std::vector<std::string> found = packagePlugins(package);
        plugins.insert(plugins.end(), found.begin(), found.end());
    }
    return plugins;
}

}  // namespace gridwell::host
