#include "app/QtText.h"

#include "platform/Text.h"

namespace cuiyu {

QString qText(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

QString qDisplay(const std::u16string& text) {
    // Straight across for nearly every text: a listing shows three for every track.
    if (displaysAsItIs(text)) {
        return QString::fromStdU16String(text);
    }
    return QString::fromStdU16String(displayText(text));
}

std::u16string uText(const QString& text) {
    return text.toStdU16String();
}

}  // namespace cuiyu
