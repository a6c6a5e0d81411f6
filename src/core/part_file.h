// PartFile: a file of the program directory that is replaced only once it is complete.
//
// The new content is written to "<name>.part" beside the file; Commit() syncs it and puts it
// in place of the file as every replacement does (InstallFile in core/file_system.h: the
// file's permission bits kept, the directory synced). Until then readers (and a later run,
// after a kill or a power cut) see the previous file whole. A PartFile destroyed without Commit()
// (the conversion failed) leaves the previous file as it was and removes the partial output,
// so that the error end finds the room it took free for the status files; with Debug it is
// kept as "<name>.part" for a look, as the work files are.
//
//   PartFile out(session, "P_TAX.dat");
//   out.File().Write(...);
//   out.Commit();
#pragma once

#include <string>
#include <string_view>

#include "core/program_file.h"

namespace kaskom {

struct Session;

/// The extension a file in the making carries.
inline constexpr std::string_view kPartExtension = ".part";

class PartFile {
  public:
    /// Creates "<name>.part" ('w' mode of OpenProgramFile: a failed open raises 30/1).
    /// `name` is found ignoring letter case as OpenProgramFile finds it.
    PartFile(Session& session, std::string_view name, bool fullName = false);

    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    ProgramFile& File() { return file_; }

    /// Flushes, syncs and closes the part, then renames it over the file. A failed write or
    /// sync raises 26/4 (26/5), a failed rename 26/4; the previous file then stays.
    void Commit();

    /// Closes and removes the part without touching the file: for output found faulty
    /// after it was written (an import with bad cells). Raises nothing.
    void Discard() noexcept;

  private:
    std::string target_;
    ProgramFile file_;
    bool keepPart_;
    bool committed_ = false;
};

/// Gives a small file of the program's own ("tk", "cardf") the new `content` through the one
/// replacement (core/file_system.h: a temporary file synced and renamed over the entry, a
/// link there replaced, never followed). Raises 30/1 when the temporary file cannot be
/// created and 26/4 when it cannot be written or put in place, naming the file; the previous
/// file then stays as it was.
void ReplaceOwnFile(std::string_view path, std::string_view content);

}  // namespace kaskom
