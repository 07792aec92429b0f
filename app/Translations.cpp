#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace cuiyu {

namespace {

// What Qt's Chinese catalogue lacks for the non-native folder and file dialogs: the type column's
// words of Qt 6's icon provider (the catalogue still has them under Qt 5's QFileIconProvider).
class ChineseGaps final : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        (void)disambiguation;
        (void)n;
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        struct Word {
            const char* english;
            const char16_t* chinese;
        };
        static constexpr Word kWords[] = {
            {"Folder", u"文件夹"}, {"File Folder", u"文件夹"}, {"Drive", u"驱动器"},
            {"File", u"文件"},     {"%1 File", u"%1 文件"},    {"Shortcut", u"快捷方式"},
            {"Alias", u"替身"},    {"Unknown", u"未知"},
        };
        for (const Word& word : kWords) {
            if (qstrcmp(sourceText, word.english) == 0) {
                return QString::fromUtf16(word.chinese);
            }
        }
        return {};
    }
};

}  // namespace

bool installQtTranslations(const QLocale& locale, const QString& folder) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    // Owned by the application object, so they live as long as the texts they translate, and
    // found there again by name when the language changes.
    const QString name = QStringLiteral("QtTranslations");
    const QString gapsName = QStringLiteral("QtTranslationGaps");
    for (const QString& installed : {name, gapsName}) {
        if (auto* earlier = app->findChild<QTranslator*>(installed, Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(earlier);
            delete earlier;
        }
    }
    if (locale.language() == QLocale::Chinese) {
        // Installed first, so that Qt's own catalogue is asked before it.
        auto* gaps = new ChineseGaps(app);
        gaps->setObjectName(gapsName);
        QCoreApplication::installTranslator(gaps);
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
