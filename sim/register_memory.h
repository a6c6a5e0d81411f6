// RegisterMemory: the simulated register's files, kept as text files in one directory.
//
// Each register file (a file code of two hex digits such as "11" for the PLU file) lives in
// "<CODE>.set": one
// or more data sets, each an "H" line with the 178 header digits (as they follow "/HDR1/"
// in a header block), then its records as "R" lines (record mode, one record's hex digits
// a line) or its stream as "S" lines (stream mode, hex digits in pieces). "status" holds the
// 40 hex digits of the status block. Lines starting with "#" are comments, so the files can
// be read and edited by hand between sessions. Every access reads or replaces the files
// under one lock, so a test may look at the memory while the simulator runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom::sim {

/// Header digits and where the fields sit in them.
inline constexpr std::size_t kHeaderDigitCount = 178;
inline constexpr std::size_t kSetNumberAt = 14;
inline constexpr std::size_t kFieldSizesAt = 18;

struct DataSet {
    std::string Header;                ///< 178 upper-case hex digits
    std::vector<std::string> Records;  ///< record mode: the hex digits of each record
    std::string Stream;                ///< stream mode: the hex digits of the stream

    /// Field 1 "00": stream mode; otherwise record mode (field 2 "00" or neither).
    bool StreamMode() const;
    /// The code of the mode in force: field 2 in stream mode, field 1 otherwise.
    std::string FileCode() const;
    /// Sum of the 80 field sizes, in bytes.
    std::uint32_t RecordLength() const;
    std::string SetNumber() const { return Header.substr(kSetNumberAt, 2); }
    void SetSetNumber(unsigned number);
};

class RegisterMemory {
  public:
    /// Uses `directory`, creating it when missing. Nothing is read yet.
    explicit RegisterMemory(std::filesystem::path directory);

    const std::filesystem::path& Directory() const { return directory_; }
    /// True when the directory holds no register file yet.
    bool Empty() const;

    /// The data sets of a file code; none when the register has no such file or the code is
    /// not two hex digits.
    std::vector<DataSet> Sets(std::string_view fileCode) const;
    /// Replaces the file of `fileCode` with `sets`. Throws std::invalid_argument when the
    /// code is not two hex digits (nothing outside the memory is ever written),
    /// std::runtime_error when the file cannot be written.
    void Store(std::string_view fileCode, const std::vector<DataSet>& sets);
    /// Removes every register file, the status and the kept blocks.
    void Clear();
    /// Every file code present, in ascending order.
    std::vector<std::string> FileCodes() const;

    /// The status block's digits ("" when there is none).
    std::string Status() const;
    void StoreStatus(std::string_view digits);

    /// Keeps the payloads of blocks received for a command that carried no data-set header
    /// (for instance text lines), one per line, in "<name>.blocks"; characters of `name` other
    /// than letters and digits become "_".
    void StoreBlocks(std::string_view name, const std::vector<std::string>& payloads);
    std::vector<std::string> Blocks(std::string_view name) const;

  private:
    std::filesystem::path PathOf(std::string_view name) const;
    std::string ReadText(const std::filesystem::path& path) const;
    void WriteText(const std::filesystem::path& path, const std::string& text);

    std::filesystem::path directory_;
    mutable std::mutex mutex_;
};

/// True for a file code the memory can hold: two hex digits.
bool IsFileCode(std::string_view code);

/// The data sets of the text of a "<CODE>.set" file.
std::vector<DataSet> ParseSets(std::string_view text);

/// Splits the records (or stream) of a single set into `count` sets numbered 01, 02, …, so
/// that a read returns several data sets. The header of each set is the original one.
std::vector<DataSet> SplitIntoSets(const DataSet& set, unsigned count);

}  // namespace kaskom::sim
