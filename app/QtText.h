#pragma once
// The core's UTF-16 texts and the window's QStrings, one way and the other.

#include <QString>
#include <string>

namespace cuiyu {

QString qText(const std::u16string& text);
// A text for the user's eyes: the bytes of a name that is no UTF-8 show as replacement
// characters (the model keeps them, so that the file can still be renamed or deleted).
QString qDisplay(const std::u16string& text);
std::u16string uText(const QString& text);

}  // namespace cuiyu
