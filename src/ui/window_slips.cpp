/*
 * Decides which failures of starting a chosen command file are slips. StartChosenTransfer catches
 * only those and runs the error end while keeping the program running; every other failure is
 * raised on. CommandFileOutsideNote builds the refusal text for a file outside the program
 * directory.
 */
#include "ui/window_slips.h"

#include <QDir>
#include <QFileInfo>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "jobs/error_end.h"
#include "jobs/transfer.h"

namespace kaskom {

bool IsCommandFileSlip(const Settings& settings, const Failure& failure) {
    if (settings.RunCommandFile) return false;  // a background run ends as specified
    const std::uint32_t code = failure.Code();
    const std::uint32_t place = failure.Place();
    // Only these code and place pairs qualify; for example, kErrFileOpen at place 3 is not a slip
    // and is raised on.
    return (code == kErrCommandFile && (place == 1 || place == 3)) ||
           (code == kErrFileOpen && place == 1);
}

void StartChosenTransfer(Session& session) {
    try {
        StartTransfer(session);
    } catch (const Failure& failure) {
        // A bare throw raises the same object, keeping its type for the caller's error end.
        if (!IsCommandFileSlip(session.settings, failure)) throw;
        RunErrorEndKeepingRun(session, failure);
    }
}

QString CommandFileOutsideNote(const QString& path, const QString& programDir) {
    const QString dir = QFileInfo(path).absolutePath();
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
    const QString canonicalProgramDir = QFileInfo(programDir).canonicalFilePath();
    // canonicalFilePath is empty for a directory that does not exist, and such a directory counts
    // as outside, so the note is returned.
    if (!canonicalDir.isEmpty() && canonicalDir == canonicalProgramDir) return {};
    return QStringLiteral(
               "Soubor %1 není v adresáři programu.\n"
               "Příkazové soubory se spouštějí jen z adresáře programu %2; "
               "zkopírujte soubor tam a vyberte ho znovu.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(programDir));
}

}  // namespace kaskom
