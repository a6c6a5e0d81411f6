/*
 * Sets Czech as the default locale, then loads Qt's qtbase translation for it from Qt's
 * translations directory and installs it; the application takes ownership only after installation
 * succeeds.
 */
#include "ui/czech_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace kaskom {

QTranslator* InstallCzechTranslations(QCoreApplication& app) {
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // The default locale is set before the load, so it stays Czech even when the translation is
    // missing.
    QLocale::setDefault(czech);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(czech, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;
    }
    if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
    translator->setParent(&app);  // the application owns it from here
    return translator.release();
}

}  // namespace kaskom
