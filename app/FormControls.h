#pragma once
// The main window's control builders and keys: each control placed at its fixed position under
// its name, and a key that clicks a button while the button is enabled.

#include <QFont>
#include <QKeySequence>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QGroupBox;
class QPushButton;
class QWidget;

namespace cuiyu {

// Tahoma 8 pt (11 pixels high) where it exists; the CJK fallbacks draw the Chinese texts on
// systems without a Chinese Tahoma substitute.
QFont windowFont();

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height);
QGroupBox* makeGroupBox(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height);
// A button with a 20 x 20 picture beside its caption; the pictures come with the resources,
// under the button's name.
QPushButton* makeBitBtn(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height);

// `key`, anywhere in `window` (or only in `scope` when given), clicks `button`; a held or
// disabled button's key does nothing, as the button does. The button's tooltip names the key.
void bindKey(QWidget* window, QPushButton* button, const QKeySequence& key, const QString& name,
             QWidget* scope = nullptr);

// `key`, anywhere in `window`, runs `run`.
void onKey(QWidget* window, const QKeySequence& key, std::function<void()> run);

// Chains the Tab order through `order`, after `first`.
void setTabChain(QWidget* first, const std::vector<QWidget*>& order);
// Moves the focus from the control in `order` that holds it to the next (or previous) one that
// can take it, round the end: whether one took it, or nothing when the focus is outside `order`.
std::optional<bool> focusNextInOrder(const std::vector<QWidget*>& order, const QWidget* window,
                                     bool next);

}  // namespace cuiyu
