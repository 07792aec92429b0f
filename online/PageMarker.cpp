/*
 * Finds the first element with a given id in an HTML text and works out the string a script would
 * read from its value property. No document tree is built: markerValue() pulls tags from a Scanner
 * in one forward pass, and valueOf() picks the rule for the element's name. Rules that need an
 * element's content, such as those for option, select and output, go on pulling from the same
 * scanner, so they must run while it still stands just behind the start tag. A textarea's text has
 * by then been stored in its Tag.
 */
#include "online/PageMarker.h"

#include <QList>
#include <QLocale>

#include <cmath>
#include <utility>

namespace cuiyu::online {

namespace {

// The few named character references a marker's markup plausibly uses; the rest stay as written.
struct NamedReference {
    const char16_t* name;
    char16_t character;
};
// Names are compared with their case. None is the beginning of another, so the order of the table
// does not matter.
constexpr NamedReference kNamedReferences[] = {{u"amp", u'&'},   {u"lt", u'<'},
                                               {u"gt", u'>'},    {u"quot", u'"'},
                                               {u"apos", u'\''}, {u"nbsp", u'\u00a0'}};

bool isAsciiAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// QChar::isSpace() would also accept the no-break space, which collapseSpace() has to keep.
bool isHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Character references resolved as the browser resolves them in text and attribute values.
QString decodeReferences(QStringView text, bool inAttribute) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'&') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'#') {
            qsizetype j = i + 2;
            const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
            j += hex ? 1 : 0;
            const qsizetype digitsBegin = j;
            while (j < text.size() && (hex ? isAsciiAlnum(text[j]) : text[j].isDigit())) {
                ++j;
            }
            bool ok = false;
            const uint code = text.mid(digitsBegin, j - digitsBegin).toUInt(&ok, hex ? 16 : 10);
            if (ok && j > digitsBegin) {
                // Zero, surrogates and numbers beyond U+10FFFF are no characters and become
                // U+FFFD; &#65; gives A, &#xD800; gives U+FFFD.
                const char32_t character =
                    (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) ? 0xFFFD
                                                                                         : code;
                out += QString::fromUcs4(&character, 1);
                // The semicolon is optional and swallowed when present: "&#66C" gives "BC".
                i = j + (j < text.size() && text[j] == u';' ? 1 : 0);
                continue;
            }
            // Just the ampersand is copied here; the characters after it go through the loop as
            // ordinary text, so "&#;" stays as written.
            out += text[i++];
            continue;
        }
        bool replaced = false;
        for (const auto& reference : kNamedReferences) {
            const QStringView name(reference.name);
            if (text.mid(i + 1, name.size()) != name) {
                continue;
            }
            const qsizetype after = i + 1 + name.size();
            const bool semicolon = after < text.size() && text[after] == u';';
            // Without its semicolon a reference stands only outside attributes, or in one when
            // nothing that could continue a name follows.
            if (!semicolon && inAttribute && after < text.size() &&
                (isAsciiAlnum(text[after]) || text[after] == u'=')) {
                // In an attribute "?a=1&lt=2" stays as written because of the second =, while in
                // text it would give "?a=1<=2".
                break;
            }
            out += QChar(reference.character);
            i = after + (semicolon ? 1 : 0);
            replaced = true;
            break;
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

// One start or end tag as the scanner read it. An end tag carries no attributes, and rawText is
// filled by Scanner::passOverContent().
struct Tag {
    QString name;  // lower case
    bool end = false;
    QList<std::pair<QString, QString>> attributes;  // names in lower case, first of a name wins
    QString rawText;                                // the content of a textarea

    // An attribute written without a value gives an empty string, a missing one gives nullopt.
    // Callers rely on the difference, for example to test for "selected" or to choose a default.
    std::optional<QString> attribute(QStringView attributeName) const {
        for (const auto& [key, value] : attributes) {
            if (key == attributeName) {
                return value;
            }
        }
        return std::nullopt;
    }
};

// Walks the markup tag by tag. Text between the tags is what lies between two calls.
class Scanner {
  public:
    // The scanner keeps a view, not a copy, so the HTML text must outlive it.
    explicit Scanner(QStringView html) : html_(html) {}

    // The next start or end tag; the content of elements that hold no elements (scripts, styles,
    // templates, a textarea's text) is passed over with their start tag.
    std::optional<Tag> next(QString* textBefore = nullptr) {
        while (pos_ < html_.size()) {
            const qsizetype open = html_.indexOf(u'<', pos_);
            const qsizetype textEnd = open < 0 ? html_.size() : open;
            if (textBefore != nullptr) {
                *textBefore += decodeReferences(html_.mid(pos_, textEnd - pos_), false);
            }
            if (open < 0) {
                pos_ = html_.size();
                return std::nullopt;
            }
            pos_ = open;
            // An unclosed comment swallows the rest of the text. Markup inside comments is thus
            // not seen as tags.
            if (html_.mid(pos_, 4) == u"<!--") {
                const qsizetype close = html_.indexOf(u"-->", pos_ + 4);
                pos_ = close < 0 ? html_.size() : close + 3;
                continue;
            }
            const QChar after = pos_ + 1 < html_.size() ? html_[pos_ + 1] : QChar();
            if (after == u'!' || after == u'?') {
                // A doctype or a "<?" construct yields no tag and runs to the next ">".
                skipPast(u'>');
                continue;
            }
            const bool end = after == u'/';
            const qsizetype nameBegin = pos_ + (end ? 2 : 1);
            if (nameBegin >= html_.size() || !html_[nameBegin].isLetter()) {
                // A lone "<" is text.
                if (textBefore != nullptr) {
                    *textBefore += u'<';
                }
                ++pos_;
                continue;
            }
            Tag tag = readTag(nameBegin, end);
            // readTag() has left pos_ behind the ">", which is where the content begins. End tags
            // have none to pass over.
            if (!tag.end) {
                passOverContent(tag);
            }
            return tag;
        }
        return std::nullopt;
    }

  private:
    // Moves behind the next c, or to the end of the text when there is none, so that the loops in
    // next() still finish.
    void skipPast(QChar c) {
        const qsizetype at = html_.indexOf(c, pos_);
        pos_ = at < 0 ? html_.size() : at + 1;
    }

    void skipSpace() {
        while (pos_ < html_.size() && isHtmlSpace(html_[pos_])) {
            ++pos_;
        }
    }

    // Reads the name and the attributes and leaves pos_ behind the closing ">". Names are
    // lower-cased here, so the comparisons elsewhere can use lower-case literals.
    Tag readTag(qsizetype nameBegin, bool end) {
        Tag tag;
        tag.end = end;
        pos_ = nameBegin;
        while (pos_ < html_.size() && !isHtmlSpace(html_[pos_]) && html_[pos_] != u'/' &&
               html_[pos_] != u'>') {
            tag.name += html_[pos_++].toLower();
        }
        while (pos_ < html_.size()) {
            skipSpace();
            if (pos_ >= html_.size()) {
                break;
            }
            if (html_[pos_] == u'>') {
                ++pos_;
                break;
            }
            // A slash between attributes is dropped, so "<input/>" and "<input>" give the same
            // Tag.
            if (html_[pos_] == u'/') {
                ++pos_;
                continue;
            }
            QString name;
            // The first character is taken whatever it is. A stray "=" therefore begins a name,
            // and each turn of the outer loop moves forward.
            do {
                name += html_[pos_++].toLower();
            } while (pos_ < html_.size() && !isHtmlSpace(html_[pos_]) && html_[pos_] != u'/' &&
                     html_[pos_] != u'>' && html_[pos_] != u'=');
            // Space is allowed on both sides of the "=", as in id = "uptag".
            skipSpace();
            QString value;
            if (pos_ < html_.size() && html_[pos_] == u'=') {
                ++pos_;
                skipSpace();
                value = readAttributeValue();
            }
            if (!end && !tag.attribute(name)) {
                tag.attributes.append({name, value});
            }
        }
        return tag;
    }

    QString readAttributeValue() {
        if (pos_ >= html_.size()) {
            return {};
        }
        const QChar quote = html_[pos_];
        // A quoted value runs to the same kind of quote, so it may hold ">" or the other quote.
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = html_.indexOf(quote, pos_ + 1);
            const qsizetype end = close < 0 ? html_.size() : close;
            QString value = decodeReferences(html_.mid(pos_ + 1, end - pos_ - 1), true);
            pos_ = close < 0 ? html_.size() : close + 1;
            return value;
        }
        const qsizetype begin = pos_;
        // Without quotes a space or ">" ends the value but a slash does not: value=a/b gives
        // "a/b".
        while (pos_ < html_.size() && !isHtmlSpace(html_[pos_]) && html_[pos_] != u'>') {
            ++pos_;
        }
        return decodeReferences(html_.mid(begin, pos_ - begin), true);
    }

    // For the elements listed, moves pos_ behind their end tag, so that markup in a script or a
    // template is not taken for elements of the page. next() returns their start tag but not the
    // end tag skipped here.
    void passOverContent(Tag& tag) {
        static const QStringList kOpaque = {
            QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("template"),
            QStringLiteral("textarea"), QStringLiteral("title"),    QStringLiteral("xmp"),
            QStringLiteral("iframe"),   QStringLiteral("noembed"),  QStringLiteral("noframes"),
            QStringLiteral("noscript"), QStringLiteral("plaintext")};
        if (!kOpaque.contains(tag.name)) {
            return;
        }
        const QString closing = QStringLiteral("</") + tag.name;
        qsizetype close = pos_;
        // Looks for an end tag whose name stops where it should: in a script "</scripts>" is
        // passed by and the search goes on behind it. The test for close < 0 must come first,
        // since after means nothing when the search has failed.
        for (;;) {
            close = html_.indexOf(closing, close, Qt::CaseInsensitive);
            const qsizetype after = close + closing.size();
            if (close < 0 || after >= html_.size() || isHtmlSpace(html_[after]) ||
                html_[after] == u'>' || html_[after] == u'/') {
                break;
            }
            close = after;
        }
        // An element that is not closed takes the rest of the text as its content.
        const qsizetype contentEnd = close < 0 ? html_.size() : close;
        if (tag.name == u"textarea") {
            QStringView content = html_.mid(pos_, contentEnd - pos_);
            if (content.startsWith(u'\n')) {
                content = content.mid(1);
            }
            tag.rawText = decodeReferences(content, false);
            // The pairs go first; replacing lone "\r" first would turn each "\r\n" into two line
            // breaks.
            tag.rawText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            tag.rawText.replace(u'\r', u'\n');
        }
        pos_ = contentEnd;
        if (close >= 0) {
            skipPast(u'>');
        }
    }

    QStringView html_;
    qsizetype pos_ = 0;
};

// Joins each run of spaces into one and drops those at both ends. A space is remembered and
// written when the next other character comes, so trailing ones vanish: " a \n b " gives "a b".
QString collapseSpace(const QString& text) {
    QString out;
    bool space = false;
    for (const QChar c : text) {
        if (isHtmlSpace(c)) {
            space = !out.isEmpty();
            continue;
        }
        if (space) {
            out += u' ';
            space = false;
        }
        out += c;
    }
    return out;
}

// The text of an element up to the tag that ends it.
template <typename EndsAt>
QString textUntil(Scanner& scanner, EndsAt endsAt, std::optional<Tag>* endTag = nullptr) {
    QString text;
    for (;;) {
        // Tags that do not end the element are dropped while the text around them is kept:
        // "a<b>b</b>c" gives "abc". At the end of the input the text so far is returned and
        // *endTag is empty.
        std::optional<Tag> tag = scanner.next(&text);
        if (!tag || endsAt(*tag)) {
            if (endTag != nullptr) {
                *endTag = std::move(tag);
            }
            return text;
        }
    }
}

// Start tags count as well as end tags, because an option's end tag may be left out: in
// "<option>A<option>B" the second start tag ends the first option.
bool endsOption(const Tag& tag) {
    return tag.name == u"option" || tag.name == u"optgroup" || tag.name == u"select" ||
           tag.name == u"datalist" || tag.name == u"hr";
}

// HTML's valid floating-point number, which a number input keeps and everything else loses.
std::optional<double> floatingPointNumber(const QString& text) {
    // The digits lambda advances this shared position and tells whether it found a digit. "-.5"
    // and "1e3" pass; "+1", "1." and " 1" do not.
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype begin = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            ++i;
        }
        return i > begin;
    };
    if (i < text.size() && text[i] == u'-') {
        ++i;
    }
    const bool whole = digits();
    bool fraction = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        fraction = digits();
        if (!fraction) {
            return std::nullopt;
        }
    }
    if (!whole && !fraction) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            ++i;
        }
        if (!digits()) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that fits the grammar can still exceed a double, as "1e400" does, and is then no
    // number.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A number as script turns it into text: the shortest form that reads back the same.
QString numberText(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e21) {
        return QString::number(static_cast<long long>(value));
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString withoutNewlines(QString text) {
    text.remove(u'\n');
    text.remove(u'\r');
    return text;
}

// The value an input has before anyone has typed in it, by its type. A missing type falls through
// to the plain text rule at the end, which strips line breaks.
QString inputValue(const Tag& tag) {
    const QString type = tag.attribute(u"type").value_or(QString()).trimmed().toLower();
    const std::optional<QString> value = tag.attribute(u"value");
    if (type == u"hidden" || type == u"submit" || type == u"reset" || type == u"button" ||
        type == u"image") {
        return value.value_or(QString());
    }
    // "on" stands in for a missing attribute; value="" stays empty. Whether the box is checked
    // plays no part.
    if (type == u"checkbox" || type == u"radio") {
        return value.value_or(QStringLiteral("on"));
    }
    // A file input does not take its value from the markup.
    if (type == u"file") {
        return {};
    }
    const QString text = withoutNewlines(value.value_or(QString()));
    if (type == u"url" || type == u"email") {
        return text.trimmed();
    }
    if (type == u"number") {
        // The text is returned as written, not reformatted: "1e2" stays "1e2", while "12px" gives
        // an empty string.
        return floatingPointNumber(text) ? text : QString();
    }
    return text;
}

// The rules for parsing integers: blanks, a sign and digits; whatever follows is ignored.
long long integerAttribute(const std::optional<QString>& value, long long fallback) {
    if (!value) {
        return fallback;
    }
    qsizetype i = 0;
    while (i < value->size() && isHtmlSpace(value->at(i))) {
        ++i;
    }
    bool negative = false;
    if (i < value->size() && (value->at(i) == u'-' || value->at(i) == u'+')) {
        negative = value->at(i) == u'-';
        ++i;
    }
    const qsizetype begin = i;
    long long number = 0;
    // The bound keeps number from overflowing on a long run of digits. Once it is reached the
    // number is already far outside 32 bits, so the range test below still rejects it. "+7px"
    // gives 7, "3000000000" gives the fallback.
    while (i < value->size() && value->at(i) >= u'0' && value->at(i) <= u'9' &&
           number < 1'000'000'000'000LL) {
        number = number * 10 + (value->at(i).unicode() - u'0');
        ++i;
    }
    // No digit was read, as with an empty value or a lone sign.
    if (i == begin) {
        return fallback;
    }
    number = negative ? -number : number;
    // The attribute is a 32-bit "long"; a number outside that range is no value.
    return (number < -2147483648LL || number > 2147483647LL) ? fallback : number;
}

std::optional<double> numberAttribute(const Tag& tag, QStringView name) {
    const std::optional<QString> value = tag.attribute(name);
    if (!value) {
        return std::nullopt;
    }
    // Leading blanks are allowed here, as are trailing characters after the number.
    QString text = value->trimmed();
    qsizetype end = 0;
    while (end < text.size() && (text[end].isDigit() || text[end] == u'.' || text[end] == u'-' ||
                                 text[end] == u'+' || text[end] == u'e' || text[end] == u'E')) {
        ++end;
    }
    // The run above may hold more than a number, so it is shortened from the right until it
    // converts: "1.5e" fails and "1.5" is taken, and "10-3" gives 10.
    for (qsizetype length = end; length > 0; --length) {
        bool ok = false;
        const double number = text.left(length).toDouble(&ok);
        if (ok && std::isfinite(number)) {
            return number;
        }
    }
    return std::nullopt;
}

QString progressValue(const Tag& tag) {
    double max = numberAttribute(tag, u"max").value_or(1.0);
    // A max that is zero or negative counts as 1. The value is then held within 0 to max, so
    // value="3" without a max gives "1".
    max = max > 0 ? max : 1.0;
    const double value = numberAttribute(tag, u"value").value_or(0.0);
    return numberText(value < 0 ? 0.0 : (value > max ? max : value));
}

QString meterValue(const Tag& tag) {
    const double min = numberAttribute(tag, u"min").value_or(0.0);
    double max = numberAttribute(tag, u"max").value_or(1.0);
    // Raising max to min first keeps the range from being empty. With min="5" and nothing else,
    // max becomes 5 and the missing value, 0, is lifted to "5".
    max = max < min ? min : max;
    const double value = numberAttribute(tag, u"value").value_or(0.0);
    return numberText(value < min ? min : (value > max ? max : value));
}

struct Option {
    QString value;
    bool selected = false;
    bool disabled = false;
};

// Collects the options that follow the select's start tag, then chooses one as a browser does
// before the user has touched the list. Must be called with the scanner just behind that start
// tag.
QString selectValue(const Tag& select, Scanner& scanner) {
    QList<Option> options;
    std::optional<Tag> tag = scanner.next();
    // A second select start tag ends the list just as the end tag does.
    while (tag && !(tag->name == u"select")) {
        if (tag->end || tag->name != u"option") {
            tag = scanner.next();
            continue;
        }
        Option option;
        // Presence is what counts: selected="false" still selects.
        option.selected = tag->attribute(u"selected").has_value();
        option.disabled = tag->attribute(u"disabled").has_value();
        const std::optional<QString> value = tag->attribute(u"value");
        std::optional<Tag> ended;
        const QString text = textUntil(scanner, endsOption, &ended);
        // A value attribute wins over the text even when it is empty.
        option.value = value ? *value : collapseSpace(text);
        options.append(option);
        // The tag that ended the text may be the start of the next option. It has already been
        // taken from the scanner, so it is carried into the next turn rather than lost.
        tag = std::move(ended);
    }
    // With multiple the first selected option gives the value, and none selected gives an empty
    // string; there is no fallback to the first option.
    if (select.attribute(u"multiple")) {
        for (const Option& option : options) {
            if (option.selected) {
                return option.value;
            }
        }
        return {};
    }
    // In a single choice a later selected option overrides an earlier one, hence the search from
    // the end.
    for (qsizetype i = options.size() - 1; i >= 0; --i) {
        if (options[i].selected) {
            return options[i].value;
        }
    }
    // With nothing selected the first option that is not disabled is shown. If there is none, the
    // value is empty.
    for (const Option& option : options) {
        if (!option.disabled) {
            return option.value;
        }
    }
    return {};
}

// An empty string means that the element has a value and it is empty; nullopt means that this kind
// of element has none, such as a div.
std::optional<QString> valueOf(const Tag& tag, Scanner& scanner) {
    const QString& name = tag.name;
    if (name == u"input") {
        return inputValue(tag);
    }
    if (name == u"button" || name == u"data" || name == u"param") {
        return tag.attribute(u"value").value_or(QString());
    }
    if (name == u"option") {
        if (const std::optional<QString> value = tag.attribute(u"value")) {
            return value;
        }
        return collapseSpace(textUntil(scanner, endsOption));
    }
    if (name == u"select") {
        return selectValue(tag, scanner);
    }
    if (name == u"textarea") {
        return tag.rawText;
    }
    if (name == u"output") {
        // Just the output end tag stops the reading. Unlike an option's text, the spaces are kept
        // as they are.
        return textUntil(scanner, [](const Tag& t) { return t.end && t.name == u"output"; });
    }
    if (name == u"li") {
        // A list item's value is a number, so a missing or unreadable attribute reads "0".
        return QString::number(integerAttribute(tag.attribute(u"value"), 0));
    }
    if (name == u"progress") {
        return progressValue(tag);
    }
    if (name == u"meter") {
        return meterValue(tag);
    }
    return std::nullopt;
}

}  // namespace

// The first start tag with the id decides, even when its element has no value; later ones are not
// looked at. The id is compared with its case, and an id inside a comment, script or template is
// not found because the scanner passes over it.
std::optional<QString> markerValue(QStringView html, QStringView id) {
    Scanner scanner(html);
    while (std::optional<Tag> tag = scanner.next()) {
        if (!tag->end && tag->attribute(u"id") == id.toString()) {
            return valueOf(*tag, scanner);
        }
    }
    return std::nullopt;
}

}  // namespace cuiyu::online
