// CzechTranslations: Qt's own texts in Czech, so that the window speaks one language.
//
// The program's own texts are Czech already; Qt's standard buttons and dialogs ("Yes",
// "Cancel", the file and print dialogs) come from Qt's translation "qtbase_cs", which Debian
// ships in qt6-translations-l10n under QLibraryInfo::TranslationsPath. The Czech locale is
// made the default too, so that date pickers and file dialogs use Czech names.
//
//   QApplication app(argc, argv);
//   InstallCzechTranslations(app);
#pragma once

class QCoreApplication;
class QTranslator;

namespace kaskom {

/// Loads "qtbase_cs" into `app` and makes Czech the default locale. Returns the installed
/// translator, owned by `app`; null when the translation is not installed (Qt's own texts
/// then stay English).
QTranslator* InstallCzechTranslations(QCoreApplication& app);

}  // namespace kaskom
