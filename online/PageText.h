#pragma once
// A fetched page's bytes as text, in the character set the page names: the Content-Type
// header's charset, else a <meta> charset near the top of the page, else UTF-8 (a byte order mark
// wins over both). The Chinese sets (GBK, GB2312, GB18030) and Big5 are read through the
// platform's code pages, since Qt's own converters know only the Unicode sets and Latin-1 here.

#include <QByteArray>
#include <QString>

namespace cuiyu::online {

// The charset a Content-Type value or the top of a page names, in lower case; empty when none.
QByteArray declaredCharset(const QByteArray& contentType, const QByteArray& page);

QString decodePage(const QByteArray& page, const QString& contentType);

}  // namespace cuiyu::online
