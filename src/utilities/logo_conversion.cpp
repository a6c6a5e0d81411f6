/*
 * Runs the logo menu action as one sequence. It chooses a picture and reads at most kLogoFileBytes
 * of it. It then checks the BMP header, warns on density and writes the data file. Finally it
 * shows the preview and offers the upload. Every later step reads the dot area kBmpHeaderBytes
 * into the file, kLogoDotBytes long; any verdict other than NotBmp means the file held at least
 * kLogoFileBytes.
 */
#include "utilities/logo_conversion.h"

#include <string>

#include "core/session.h"
#include "utilities/builtin_transfer.h"
#include "utilities/logo_picture.h"
#include "utilities/utility_context.h"
#include "utilities/utility_files.h"

namespace kaskom {
namespace {

OpenFileRequest PictureRequest(const Session& session) {
    return {{{"*.BMP", "*.bmp"}, {"Všechny soubory", "*.*"}},
            "bmp",
            session.settings.ProgramDir,
            "Otevři obrázek loga"};
}

void UploadLogo(UtilityContext& context, int logo) {
    Output& out = context.session.output;
    // Declining leaves the data file written but not sent.
    if (!out.Ask(kLogoUploadQuestion, false)) return;
    // Logo 1 picks glog1.cmx; any other number picks glog2.cmx.
    switch (RunUtilityTransfer(context, logo == 1 ? "glog1.cmx" : "glog2.cmx")) {
        case TransferOutcome::Completed:
        case TransferOutcome::NotCompleted:  // not checked for the logo
            out.ShowMessage(kLogoSentMessage, MessageIcon::Information);
            break;
        case TransferOutcome::TimedOut:
            out.ShowMessage(kLogoNotSentMessage, MessageIcon::Exclamation);
            break;
        // The failed job's error end has already run, so nothing more is shown.
        case TransferOutcome::Failed:
            break;
    }
}

}  // namespace

int ConvertLogo(UtilityContext& context, int logo) {
    Session& session = context.session;
    Output& out = session.output;
    const std::optional<std::string> path =
        context.dialogs.ChooseFileToOpen(PictureRequest(session));
    // A cancelled dialog returns 1, the same as a rejected file.
    if (!path) return 1;
    const std::optional<std::string> file = ReadFileBounded(*path, kLogoFileBytes);
    // A file that could not be read counts as NotBmp, the same as a wrong header.
    const BmpVerdict verdict = file ? CheckLogoBmp(*file) : BmpVerdict::NotBmp;
    if (verdict == BmpVerdict::NotBmp) {
        out.ShowMessage(kNotBmpMessage, MessageIcon::Exclamation);
        return 1;
    }
    // A Doubtful header only warns; the conversion goes on with the bytes at the fixed offsets.
    if (verdict == BmpVerdict::Doubtful)
        out.ShowMessage(kDoubtfulBmpMessage, MessageIcon::Exclamation);

    const std::string_view dots = std::string_view(*file).substr(kBmpHeaderBytes, kLogoDotBytes);
    const DensityReport density = CheckLogoDensity(dots);
    if (density.problems > 0) out.ShowMessage(kDensityMessage, MessageIcon::Exclamation);
    // The data file is written before the preview is shown, so closing the preview does not undo
    // it.
    ReplaceUtilityFile(session, logo == 1 ? "Glogo1.dat" : "Glogo2.dat", LogoDataText(dots));
    context.dialogs.ShowLogoPreview(MakeLogoPreview(dots, density));
    UploadLogo(context, logo);
    return 0;
}

}  // namespace kaskom
