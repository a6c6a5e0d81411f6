// A program directory with a session for conversion tests, and a check that a statement
// ends with a given error code and place.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom::test {

class WorkDirTest : public ::testing::Test {
  protected:
    WorkDirTest() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    TempDir dir;
    RecordingOutput output;
    Session session;
};

/// Runs `action` and returns "code/place" of the Failure it raised, or "no failure".
inline std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return std::to_string(failure.Code()) + "/" + std::to_string(failure.Place());
    }
    return "no failure";
}

}  // namespace kaskom::test
