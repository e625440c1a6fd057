#include "app/Language.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void UseChineseLocale() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

void LoadQtTranslations(QCoreApplication& app) {
    // "qt_zh_CN" pulls in the catalogues of qtbase and the other modules; a missing file
    // only leaves Qt's own texts in English.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    translator->setParent(&app);  // the application owns it from here
    QCoreApplication::installTranslator(translator.release());
}
