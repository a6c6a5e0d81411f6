/*
 * Creates a uniquely named directory under the system temp directory and removes the whole tree in
 * the destructor. The member file helpers resolve names against that directory and hand off to
 * WriteFile and ReadFile, which throw on failure rather than return a status.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kaskom::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kaskom-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
    WriteFile(path_ / name, bytes);
}

std::string TempDir::Read(std::string_view name) const { return ReadFile(path_ / name); }

bool TempDir::Exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace kaskom::test
