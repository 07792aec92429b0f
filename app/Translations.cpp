#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace cuiyu {

bool installQtTranslations(const QLocale& locale, const QString& folder) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    // Owned by the application object, so they live as long as the texts they translate, and
    // found there again by name when the language changes.
    const QString name = QStringLiteral("QtTranslations");
    if (auto* earlier = app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(earlier);
        delete earlier;
    }
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    // "qt" is the meta catalogue that loads qtbase and the other modules' catalogues.
    const bool loaded =
        translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
        (locale.language() == QLocale::Chinese &&
         translator->load(QStringLiteral(":/qt-translations/qtbase_zh_CN.qm")));
    if (!loaded) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace cuiyu
