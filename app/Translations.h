#pragma once
// Qt's own translations: the stock boxes' buttons (是/否/确定/取消), the folder and file dialogs
// and the edit menus in the user's language. The program's own texts are Chinese already.

#include <QLocale>

namespace cuiyu {

// Installs Qt's translations for `locale` from the system's Qt translations folder (Debian's
// qt6-translations-l10n), replacing those an earlier call installed. False when the folder holds
// none for that language: the stock texts then stay English.
bool installQtTranslations(const QLocale& locale = QLocale::system());

}  // namespace cuiyu
