/*
 * Dresses the application from its compiled-in resources. TrySetStyle turns a style name into a
 * resource path and loads the sheet; when that holds text, it sets the Fusion style, a fixed
 * purple palette and the sheet, in that order. The picture functions build icons from the same
 * resources, and each public function registers the resources before it looks for one.
 */
#include "app/Style.h"

#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>

// Outside the namespace, because Q_INIT_RESOURCE declares a function that has to be found at
// global scope.
static void initAppResources() {
    Q_INIT_RESOURCE(cuiyu_app);
}

namespace cuiyu {

namespace {

QString resourceName(const QString& styleName) {
    // "Amethyst Kamri" becomes ":/VCLSTYLE/AMETHYSTKAMRI".
    QString name = styleName.toUpper();
    name.remove(QLatin1Char(' '));
    return QStringLiteral(":/VCLSTYLE/") + name;
}

QPalette amethystPalette() {
    QPalette p;
    const QColor face(0xec, 0xe4, 0xf3);
    const QColor text(0x2e, 0x1a, 0x47);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf6, 0xf0, 0xfb));
    p.setColor(QPalette::Highlight, QColor(0x8a, 0x5c, 0xb8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0xfa, 0xf6, 0xfd));
    p.setColor(QPalette::Midlight, QColor(0xdc, 0xcb, 0xea));
    p.setColor(QPalette::Mid, QColor(0xb5, 0x9b, 0xcc));
    p.setColor(QPalette::Dark, QColor(0x8e, 0x6b, 0xae));
    p.setColor(QPalette::Shadow, QColor(0x5b, 0x2c, 0x83));
    p.setColor(QPalette::Link, QColor(0x6f, 0x3f, 0x9c));
    p.setColor(QPalette::ToolTipBase, QColor(0xfd, 0xfb, 0xff));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa4, 0x96, 0xb3));
    // The calls above set a colour for all groups, so disabled texts would look like enabled ones
    // without a paler tone of their own.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        p.setColor(QPalette::Disabled, role, QColor(0xa4, 0x96, 0xb3));
    }
    return p;
}

QString loadSheet(const QString& resource, QString& why) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("the resource %1 was not found").arg(resource);
        return {};
    }
    const QByteArray bytes = file.readAll();
    QString sheet = QString::fromUtf8(bytes);
    // Blank text counts as a failure too: the caller takes an empty return as the sign to keep the
    // default look and to show why.
    if (sheet.trimmed().isEmpty()) {
        why = QStringLiteral("the resource %1 is empty").arg(resource);
        return {};
    }
    return sheet;
}

}  // namespace

void initResources() {
    initAppResources();
}

bool TrySetStyle(const QString& name, bool showErrorDialog) {
    initResources();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        // No box here even when one is asked for: a message box needs the application object.
        return false;
    }
    QString why;
    const QString sheet = loadSheet(resourceName(name), why);
    bool applied = false;
    if (!sheet.isEmpty()) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(fusion);
        }
        // Set after the style, which may bring a palette of its own.
        QApplication::setPalette(amethystPalette());
        app->setStyleSheet(sheet);
        applied = true;
    }
    if (!applied && showErrorDialog) {
        QMessageBox::critical(
            nullptr, QApplication::applicationName(),
            QStringLiteral("Style '%1' could not be applied: %2.").arg(name, why));
    }
    return applied;
}

QIcon buttonPicture(const QString& name) {
    initResources();
    QPixmap picture(QStringLiteral(":/pictures/%1.png").arg(name));
    if (picture.isNull()) {
        // Returned before the corner pixel is read, as an empty picture has none.
        return {};
    }
    const QImage image = picture.toImage();
    const QColor transparent = image.pixelColor(0, image.height() - 1);
    picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    return QIcon(picture);
}

QIcon programIcon() {
    initResources();
    QIcon icon;
    // Several sizes, so that one near the size needed can be taken instead of scaling a single
    // picture.
    for (int size : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/pictures/cuiyu-sorter-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace cuiyu
