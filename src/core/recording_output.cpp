/*
 * Records everything reported through Output for tests. Each reporting method appends its
 * arguments under mutex_, and each getter returns a copy under the same lock, so a test can read
 * while other threads are still reporting. Questions are answered with answer_ when one was set
 * and with the caller's default otherwise.
 */
#include "core/recording_output.h"

namespace kaskom {

void RecordingOutput::ShowMessage(std::string_view text, MessageIcon) {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(text);
}

bool RecordingOutput::Ask(std::string_view question, bool defaultYes) {
    std::lock_guard lock(mutex_);
    questions_.emplace_back(question);
    // answer_ is -1 until AnswerQuestionsWith sets it to 1 or 0.
    return answer_ < 0 ? defaultYes : answer_ == 1;
}

void RecordingOutput::PrintStatus(std::string_view text, bool addCr) {
    std::lock_guard lock(mutex_);
    status_ += text;
    // Status lines are concatenated in order, with each requested carriage return kept in the
    // text.
    if (addCr) status_ += '\r';
}

void RecordingOutput::Beep(std::int32_t sound) {
    std::lock_guard lock(mutex_);
    beeps_.push_back(sound);
}

void RecordingOutput::StartProgressIcon(ProgressKind, int) {
    std::lock_guard lock(mutex_);
    iconShown_ = true;
    // Starting the icon counts as one tick, so start plus two ProgressTick calls gives 3.
    ++ticks_;
}

void RecordingOutput::ProgressTick(ProgressKind) {
    std::lock_guard lock(mutex_);
    ++ticks_;
}

void RecordingOutput::StopProgressIcon(ProgressKind) {
    std::lock_guard lock(mutex_);
    // Stopping hides the icon but leaves the tick count unchanged.
    iconShown_ = false;
}

void RecordingOutput::ShowTransferProgress(const TransferProgress& progress) {
    std::lock_guard lock(mutex_);
    // The command is copied into a std::string so the record does not depend on the reported
    // object after the call.
    progress_.push_back(
        {std::string(progress.command), progress.blocks, progress.bytes, progress.totalBytes});
}

void RecordingOutput::ShowFailureDetail(std::string_view line, bool debug) {
    std::lock_guard lock(mutex_);
    details_.emplace_back(std::string(line), debug);
}

void RecordingOutput::ShowSearchAttempt(const SearchAttempt& attempt) {
    std::lock_guard lock(mutex_);
    attempts_.push_back(attempt);
}

std::vector<SearchAttempt> RecordingOutput::SearchAttempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

std::vector<RecordingOutput::Progress> RecordingOutput::ProgressReports() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<std::pair<std::string, bool>> RecordingOutput::FailureDetails() const {
    std::lock_guard lock(mutex_);
    return details_;
}

std::vector<std::string> RecordingOutput::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> RecordingOutput::Questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

std::string RecordingOutput::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::vector<std::int32_t> RecordingOutput::Beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

int RecordingOutput::Ticks() const {
    std::lock_guard lock(mutex_);
    return ticks_;
}

bool RecordingOutput::IconShown() const {
    std::lock_guard lock(mutex_);
    return iconShown_;
}

void RecordingOutput::AnswerQuestionsWith(bool yes) {
    std::lock_guard lock(mutex_);
    // Every later Ask returns this answer and ignores its own default.
    answer_ = yes ? 1 : 0;
}

}  // namespace kaskom
