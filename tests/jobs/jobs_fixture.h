// A session in a temporary program directory, for the tests of command files and jobs.
#pragma once

#include <string>
#include <string_view>

#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom::test {

class JobsFixture {
  public:
    JobsFixture() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    /// Writes the command file `name` and makes it the one to run.
    void UseCommandFile(std::string_view text, std::string_view name = "job.cmd") {
        dir.Write(name, text);
        session.settings.CommandFileName = std::string(name);
    }

    TempDir dir;
    RecordingOutput output;
    Session session;
    Settings& s = session.settings;
};

}  // namespace kaskom::test
