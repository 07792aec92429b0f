#pragma once
// What the main window's list shows, read from its cells as the user sees them.

#include <QStringList>

class TForm1;

namespace cuiyu::test {

// The texts of one column, top to bottom; "<none>" for a row without a cell there.
QStringList column(const TForm1& form, int index);
// The file names the list shows.
QStringList captions(const TForm1& form);
// The delete's question for a file name, with its line that a delete cannot be undone.
QString deleteQuestion(const QString& caption);

}  // namespace cuiyu::test
