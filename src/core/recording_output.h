// RecordingOutput: an Output that remembers everything, for tests.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/output.h"

namespace kaskom {

class RecordingOutput : public Output {
  public:
    void ShowMessage(std::string_view text, MessageIcon icon) override;
    bool Ask(std::string_view question, bool defaultYes) override;
    void PrintStatus(std::string_view text, bool addCr) override;
    void Beep(std::int32_t sound) override;
    void StartProgressIcon(ProgressKind kind, int divisor) override;
    void ProgressTick(ProgressKind kind) override;
    void StopProgressIcon(ProgressKind kind) override;
    void ShowTransferProgress(const TransferProgress& progress) override;
    void ShowFailureDetail(std::string_view line, bool debug) override;
    void ShowSearchAttempt(const SearchAttempt& attempt) override;

    /// A TransferProgress with its command text kept.
    struct Progress {
        std::string command;
        std::uint64_t blocks, bytes, totalBytes;
        bool operator==(const Progress&) const = default;
    };

    std::vector<std::string> Messages() const;
    std::vector<std::string> Questions() const;
    std::string Status() const;  ///< everything printed, CRs included
    std::vector<std::int32_t> Beeps() const;
    int Ticks() const;
    bool IconShown() const;
    std::vector<Progress> ProgressReports() const;
    std::vector<SearchAttempt> SearchAttempts() const;
    /// Failure details with the debug flag they came with.
    std::vector<std::pair<std::string, bool>> FailureDetails() const;
    /// The answer given to every question (defaults to each question's default).
    void AnswerQuestionsWith(bool yes);

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<std::string> questions_;
    std::string status_;
    std::vector<std::int32_t> beeps_;
    int ticks_ = 0;
    bool iconShown_ = false;
    std::vector<Progress> progress_;
    std::vector<SearchAttempt> attempts_;
    std::vector<std::pair<std::string, bool>> details_;
    int answer_ = -1;
};

}  // namespace kaskom
