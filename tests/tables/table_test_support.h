// Shared by the table tests: a program directory with a session, and fixture files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom::test {

class TableDirTest : public ::testing::Test {
  protected:
    TableDirTest() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    TempDir dir;
    RecordingOutput output;
    Session session;
};

inline std::string Fixture(const std::string& name) {
    return ReadFile(std::string(KASKOM_FIXTURE_DIR) + "/" + name);
}

}  // namespace kaskom::test
