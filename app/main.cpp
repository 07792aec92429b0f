#include <QApplication>

#include "app/Unit1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("翠羽电媒排序软件 V1.0 (青枫社制造)"));
    TForm1 form;
    form.show();
    return QApplication::exec();
}
