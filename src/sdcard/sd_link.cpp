#include "sdcard/sd_link.h"

#include <optional>

#include "convert/download.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "sdcard/card_files.h"
#include "sdcard/card_finder.h"

namespace kaskom {
namespace {

/// The card directory is found once per run; the card files hold all the link needs.
class SdCardLink : public LinkOperations {
  public:
    void Begin(Session& session) override { cardDir_ = BeginCardLink(session); }
    void Perform(Session& session) override { PerformCardCommand(session, cardDir_); }

  private:
    std::string cardDir_;
};

}  // namespace

std::string BeginCardLink(Session& session) {
    const std::optional<std::string> location = LocateCard(session);
    if (!location) RaiseError(kErrCardInit, 33);
    return CardDirectory(session, *location);
}

void PerformCardCommand(Session& session, const std::string& cardDir) {
    switch (session.command.CommandDigit) {
        case '2':
            DownloadFromCard(session, cardDir);
            return;
        case '9':
            if (session.command.SubCommand != '0') RaiseError(kErrCommandFileContent, 45);
            return;
        case '1':
        case '3':
        case '4':
        case '5':
            RaiseError(kErrCommandFileContent, kNoRegisterOnCardPlace);
        default:
            RaiseError(kErrCommandFileContent, 44);
    }
}

void DownloadFromCard(Session& session, const std::string& cardDir) {
    // The card data is bounded before it is stored: only what the conversion can use.
    const CardDataLimit limit = CardDataLimitOf(session, cardDir);
    CopyCardData(session, cardDir, limit);
    ConvertCardDescription(session, cardDir);
    RunDownloadConversion(session, LinkKind::SdCard);
}

std::unique_ptr<LinkOperations> MakeSdLink(Session&) {
    return std::make_unique<SdCardLink>();
}

}  // namespace kaskom
