/*
 * Loads Qt's translation from the program's resources; the application owns the translator,
 * because installing it does not pass ownership.
 */
#include "app/QtTranslation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace cuiyu {

bool installQtTranslation(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral(":/qt-translations/qtbase_zh_CN.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace cuiyu
