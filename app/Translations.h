#pragma once
// Qt's own translations: the stock boxes' buttons (是/否/确定/取消), the folder and file dialogs
// and the edit menus in the user's language. The program's own texts are Chinese already; under a
// Chinese locale the few words of the dialogs that Qt's catalogue lacks (the type column's
// "Folder") come from the program.

#include <QLibraryInfo>
#include <QLocale>
#include <QString>

namespace cuiyu {

// Installs Qt's translations for `locale` from `folder` (the system's Qt translations: Debian's
// qt6-translations-l10n), replacing those an earlier call installed. Where the folder holds none
// for a Chinese locale (Windows has no such folder), the Chinese translation built into the
// program is used. False when neither is there: the stock texts then stay English.
bool installQtTranslations(
    const QLocale& locale = QLocale::system(),
    const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

}  // namespace cuiyu
