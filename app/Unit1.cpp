#include "app/Unit1.h"

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("翠羽电媒排序软件 V1.1"));
    setFixedSize(725, 588);
}
