/*
 * Builds the main window's fixed-position controls and wires its keys and Tab order. makeBitBtn
 * starts from makeButton and adds the picture, so the object name given to a button also selects
 * its icon. setTabChain sets Qt's own Tab order, while focusNextInOrder walks a given list by hand
 * and reports whether a control took the focus.
 */
#include "app/FormControls.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <cstddef>
#include <utility>

#include "app/Style.h"

namespace cuiyu {

QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("SimSun")});
    font.setPixelSize(11);
    return font;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, width, height);
    // In a dialog, an auto-default button can be pressed by Enter typed in another control.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* makeGroupBox(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, height);
    return box;
}

QPushButton* makeBitBtn(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    QPushButton* button = makeButton(parent, name, caption, left, top, width, height);
    button->setIconSize(QSize(20, 20));
    button->setIcon(buttonPicture(QString::fromLatin1(name)));
    return button;
}

void bindKey(QWidget* window, QPushButton* button, const QKeySequence& key, const QString& name,
             QWidget* scope) {
    // With Qt::WidgetShortcut the key acts while `scope` itself has the focus; the other form acts
    // throughout the active window.
    auto* shortcut = scope != nullptr
                         ? new QShortcut(key, scope, nullptr, nullptr, Qt::WidgetShortcut)
                         : new QShortcut(key, window);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
    button->setToolTip(QStringLiteral("快捷键：%1").arg(name));
}

void onKey(QWidget* window, const QKeySequence& key, std::function<void()> run) {
    // The window owns the shortcut, so whatever `run` captures must live as long as the window.
    QObject::connect(new QShortcut(key, window), &QShortcut::activated, window, std::move(run));
}

void setTabChain(QWidget* first, const std::vector<QWidget*>& order) {
    QWidget* previous = first;
    for (QWidget* control : order) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

std::optional<bool> focusNextInOrder(const std::vector<QWidget*>& order, const QWidget* window,
                                     bool next) {
    const QWidget* focused = QApplication::focusWidget();
    // The focus may sit in a child, such as the line edit of a combo box, so an ancestor counts as
    // a match; with no focus widget nothing matches.
    const auto at = std::find_if(order.begin(), order.end(), [focused](const QWidget* control) {
        return control == focused || control->isAncestorOf(focused);
    });
    if (at == order.end()) {
        return std::nullopt;
    }
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t index = at - order.begin();
    // Adding count - 1 steps back without going below zero: from index 0 of 4, (0 + 3) % 4 gives
    // 3. The last step comes back to the starting control, so false means that not even that one
    // can take the focus.
    for (std::ptrdiff_t step = 0; step < count; ++step) {
        index = (index + (next ? 1 : count - 1)) % count;
        QWidget* candidate = order[static_cast<std::size_t>(index)];
        if (candidate->isEnabled() && candidate->isVisibleTo(window) &&
            candidate->focusPolicy() & Qt::TabFocus) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

}  // namespace cuiyu
