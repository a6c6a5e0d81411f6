// A program directory with a session for conversion tests, and a check that a statement
// ends with a given error code and place (FailureText of support/failure_of.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom::test {

class WorkDirTest : public ::testing::Test {
  protected:
    WorkDirTest() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    TempDir dir;
    RecordingOutput output;
    Session session;
};

}  // namespace kaskom::test
