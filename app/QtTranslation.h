#pragma once
// Qt's own texts (the standard buttons of message and input boxes, the file dialogs) in Chinese,
// like every other text of the program, whatever language the system runs in. The translation
// is built into the program, so it needs no translations folder beside it (on Windows there is
// none).

class QCoreApplication;

namespace cuiyu {

// Installs the built-in translation of Qt's texts for the application's life; false when it could
// not be loaded (the texts stay English).
bool installQtTranslation(QCoreApplication& application);

}  // namespace cuiyu
