// TempDir: a fresh directory for one test, removed with everything in it afterwards.
// Helpers to write and read whole files in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kaskom::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// The directory with a trailing '/', as ProgramDir wants it.
    std::string Prefix() const { return path_.string() + "/"; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    void Write(std::string_view name, std::string_view bytes) const;
    std::string Read(std::string_view name) const;
    bool Exists(std::string_view name) const;

private:
    std::filesystem::path path_;
};

/// Whole-file helpers for any path.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace kaskom::test
