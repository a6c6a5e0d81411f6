#include "sdcard/sd_link.h"

#include <optional>

#include "core/error.h"
#include "core/session.h"
#include "sdcard/card_files.h"
#include "sdcard/card_finder.h"

namespace kaskom {

std::string BeginCardLink(Session& session) {
    const std::optional<std::string> location = LocateCard(session);
    if (!location) RaiseError(200, 33);
    return CardDirectory(session, *location);
}

void PerformCardCommand(Session& session, const std::string& cardDir) {
    switch (session.command.CommandDigit) {
        case '2':
            DownloadFromCard(session, cardDir);
            return;
        case '9':
            if (session.command.SubCommand != '0') RaiseError(51, 45);
            return;
        case '1':
        case '3':
        case '4':
        case '5':
            RaiseError(51, kNoRegisterOnCardPlace);
        default:
            RaiseError(51, 44);
    }
}

void DownloadFromCard(Session& session, const std::string& cardDir) {
    CopyCardData(session, cardDir);
    ConvertCardDescription(session, cardDir);
    // The conversion of work01.tmp follows with the download conversion.
}

}  // namespace kaskom
