/*
 * Turns a fetched page's raw bytes into a QString. decodePage settles on an encoding and does the
 * conversion; declaredCharset supplies the name, taking the header first and the page's own tags
 * second. Names come out in lower case, so codePageOf can compare them directly before Qt's
 * decoder is tried.
 */
#include "online/PageText.h"

#include <QStringDecoder>

#include <string_view>

#include "platform/CodePage.h"

namespace cuiyu::online {

namespace {

// Where a browser looks for a <meta> charset.
constexpr qsizetype kMetaSniffLength = 1024;

// Serves both a header value and the raw text of a tag, so quotes, blanks, ';', '/' and '>' all
// end the name: charset="GBK" gives gbk. Only the first "charset" is looked at, and without a '='
// after it the result is empty.
QByteArray charsetParameter(const QByteArray& text) {
    const QByteArray lower = text.toLower();
    const qsizetype at = lower.indexOf("charset");
    if (at < 0) {
        return {};
    }
    qsizetype i = at + 7;
    while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) {
        ++i;
    }
    if (i >= lower.size() || lower[i] != '=') {
        return {};
    }
    ++i;
    while (i < lower.size() && (lower[i] == ' ' || lower[i] == '"' || lower[i] == '\'')) {
        ++i;
    }
    const qsizetype begin = i;
    while (i < lower.size() && lower[i] != ';' && lower[i] != '"' && lower[i] != '\'' &&
           lower[i] != ' ' && lower[i] != '>' && lower[i] != '/') {
        ++i;
    }
    return lower.mid(begin, i - begin).trimmed();
}

// The Windows code page of a charset Qt cannot read without ICU; 0 for none.
int codePageOf(const QByteArray& charset) {
    if (charset == "gbk" || charset == "gb2312" || charset == "x-gbk" || charset == "cp936") {
        return kCodePageGbk;
    }
    if (charset == "gb18030") {
        return 54936;
    }
    if (charset == "big5") {
        return 950;
    }
    return 0;
}

}  // namespace

QByteArray declaredCharset(const QByteArray& contentType, const QByteArray& page) {
    QByteArray charset = charsetParameter(contentType);
    if (!charset.isEmpty()) {
        return charset;
    }
    const QByteArray top = page.left(kMetaSniffLength);
    for (qsizetype at = top.indexOf("<meta"); at >= 0; at = top.indexOf("<meta", at + 5)) {
        const qsizetype end = top.indexOf('>', at);
        // A tag cut off by the sniff limit has no '>'; the length -1 then takes all that is left.
        charset = charsetParameter(top.mid(at, end < 0 ? -1 : end - at));
        if (!charset.isEmpty()) {
            return charset;
        }
    }
    return {};
}

QString decodePage(const QByteArray& page, const QString& contentType) {
    if (page.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(page.mid(3));
    }
    if (page.startsWith("\xFF\xFE") || page.startsWith("\xFE\xFF")) {
        // FF FE marks little-endian text, FE FF big-endian. The mark itself is cut off before
        // decoding.
        const auto encoding =
            page[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        return QStringDecoder(encoding)(page.mid(2));
    }
    const QByteArray charset = declaredCharset(contentType.toLatin1(), page);
    if (const int codePage = codePageOf(charset)) {
        const std::u16string text =
            decodeCodePage(std::string_view(page.constData(), page.size()), codePage);
        return QString::fromStdU16String(text);
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A name Qt does not know gives an invalid decoder, and the page is then read as UTF-8.
        if (decoder.isValid()) {
            return decoder(page);
        }
    }
    return QString::fromUtf8(page);
}

}  // namespace cuiyu::online
