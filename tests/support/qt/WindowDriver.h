#pragma once
// The main window driven as a user drives it on a real display, for the widget tests that need
// the focus and the keys.

#include <QtTest>
#include <cstddef>
#include <optional>

#include "app/ListView.h"
#include "app/Unit1.h"
#include "tests/support/qt/ScriptedDialogs.h"

namespace cuiyu::test {

// Shows the window and makes it the active one: Xvfb runs no window manager to give a new
// window the focus. False when it never became active.
inline bool showActive(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitFor([&window] { return window.isActiveWindow(); });
}

// Detects the drives and reads the one the box then names.
inline void readDetected(TForm1& form) {
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    form.waitForListing();
}

// Selects a row in the list as a click would, the list holding the focus; false when the model
// did not follow.
inline bool selectRow(TForm1& form, int row) {
    form.ListView1->setFocus();
    form.ListView1->setCurrentCell(row, 0);
    return form.trackList().selectedIndex() == std::optional<std::size_t>(row);
}

// The end of a window test: a save still running finishes, and the test answered every box it
// meant to, no box went unanswered and no answer was left over. Nothing to check without a window.
inline void finishWindow(TForm1* form, const ScriptedDialogs& dialogs) {
    if (form == nullptr) {
        return;
    }
    form->waitForSave();
    QCOMPARE(dialogs.unanswered(), 0);
    QCOMPARE(dialogs.pendingAnswers(), std::size_t{0});
}

}  // namespace cuiyu::test
