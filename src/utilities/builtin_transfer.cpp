/*
 * Looks a command file up in the fixed transfer table and runs it with that row's switches.
 * JobsDone is cleared when the row checks it, RunCommandFile is turned off for rows that ask, and
 * the row's time-out applies unless the context supplies one. Result 1 of RunBuiltInCommandFile
 * becomes TimedOut and result 2 becomes Failed. RunUtilityRead also turns a time-out into error
 * 109/2.
 */
#include "utilities/builtin_transfer.h"

#include <string>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "jobs/transfer.h"
#include "utilities/utility_context.h"

namespace kaskom {

std::optional<BuiltInTransfer> FindBuiltInTransfer(std::string_view commandFile) {
    for (const BuiltInTransfer& row : kBuiltInTransfers) {
        // The search is linear and compares names exactly, so "TIMD.CMX" does not find "timd.cmx".
        if (row.commandFile == commandFile) return row;
    }
    return std::nullopt;
}

TransferOutcome RunUtilityTransfer(UtilityContext& context, std::string_view commandFile) {
    const std::optional<BuiltInTransfer> row = FindBuiltInTransfer(commandFile);
    if (!row) RaiseError(kErrInternalFunction, 901);  // a utility named a file outside the table
    Session& session = context.session;
    Settings& s = session.settings;
    const bool runCommandFile = s.RunCommandFile;
    if (row->runCommandFileOff) s.RunCommandFile = false;
    if (row->checkJobsDone) session.JobsDone = 0;

    const int result =
        RunBuiltInCommandFile(session, commandFile, context.transferTimeout.value_or(row->timeout));
    if (result == 1) return TransferOutcome::TimedOut;
    if (result == 2) return TransferOutcome::Failed;
    // The switch is put back only on the two ending paths. After a time-out or failure it stays as
    // set for the job.
    s.RunCommandFile = runCommandFile;
    if (row->checkJobsDone && session.JobsDone == 0) return TransferOutcome::NotCompleted;
    return TransferOutcome::Completed;
}

TransferOutcome RunUtilityRead(UtilityContext& context, std::string_view commandFile) {
    const TransferOutcome outcome = RunUtilityTransfer(context, commandFile);
    if (outcome == TransferOutcome::TimedOut) RaiseError(109, 2);
    return outcome;
}

}  // namespace kaskom
