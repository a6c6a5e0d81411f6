#include "core/headless_output.h"

namespace kaskom {

std::string OneLine(std::string_view text) {
    std::string line;
    bool gap = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            gap = true;
            continue;
        }
        if (gap && !line.empty() && line.back() != ' ') line.push_back(' ');
        gap = false;
        line.push_back(c);
    }
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

void HeadlessOutput::ShowMessage(std::string_view text, MessageIcon) {
    const std::string line = OneLine(text);
    std::lock_guard lock(mutex_);
    FlushPendingLine();
    std::fprintf(stream_, "kaskom: %s\n", line.c_str());
    std::fflush(stream_);
}

bool HeadlessOutput::Ask(std::string_view, bool defaultYes) {
    return defaultYes;
}

void HeadlessOutput::PrintStatus(std::string_view text, bool addCr) {
    std::lock_guard lock(mutex_);
    screen_.Write(text);
    if (addCr) screen_.Put('\r');
    if (!echo_) return;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            FlushPendingLine();
        } else {
            pending_.push_back(c);
        }
    }
    if (addCr) FlushPendingLine();
}

void HeadlessOutput::EchoStatus(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

std::string HeadlessOutput::ScreenRow(int row) const {
    std::lock_guard lock(mutex_);
    return screen_.Row(row);
}

void HeadlessOutput::FlushPendingLine() {
    if (pending_.empty()) return;
    std::fprintf(stream_, "%s\n", pending_.c_str());
    std::fflush(stream_);
    pending_.clear();
}

}  // namespace kaskom
