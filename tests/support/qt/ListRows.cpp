/*
 * Copies cell texts out of the list widget as they stand, so a test compares what is displayed,
 * not the model.
 */
#include "tests/support/qt/ListRows.h"

#include "app/ListView.h"
#include "app/Unit1.h"

namespace cuiyu::test {

QStringList column(const TForm1& form, int index) {
    QStringList texts;
    for (int row = 0; row < form.ListView1->rowCount(); ++row) {
        QTableWidgetItem* item = form.ListView1->item(row, index);
        texts << (item != nullptr ? item->text() : QStringLiteral("<none>"));
    }
    return texts;
}

QStringList captions(const TForm1& form) {
    return column(form, 0);
}

QString deleteQuestion(const QString& caption) {
    // arg() runs once, so a caption that itself holds "%1" is shown unchanged.
    return QStringLiteral("您确定是要删除:%1？\n删除后文件不能恢复，这一步也不能撤销。")
        .arg(caption);
}

}  // namespace cuiyu::test
