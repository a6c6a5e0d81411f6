// Runs a piece of a test inside another directory: the constructor changes the process's
// current directory, the destructor changes it back.
#pragma once

#include <filesystem>

namespace kaskom::test {

class CurrentDirectory {
  public:
    explicit CurrentDirectory(const std::filesystem::path& dir)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() { std::filesystem::current_path(saved_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    std::filesystem::path saved_;
};

}  // namespace kaskom::test
