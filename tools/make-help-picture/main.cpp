// Draws the pictures of the window layer:
//   make-help-picture pictures DIR   the three 20 x 20 button pictures, the program icon and the
//                                    style's drop-down arrow
//   make-help-picture help FILE [CARD]
//                                    the 700 x 762 help picture (JPEG): the real main window in
//                                    the program's style, with the tracks of the folder CARD
//                                    listed and each step of use marked on it; the two cautions;
//                                    and a player with the maker's statement and service number
// Run it through make-help-picture.sh, which builds it and writes into app/resources/.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QTest>
#include <QTextOption>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "app/ListView.h"
#include "app/Style.h"
#include "app/Unit1.h"
#include "online/BannerView.h"

namespace {

// The colours shared by the button pictures, the icon and the help picture.
const QColor kAmethyst(0x8a, 0x5c, 0xb8);
const QColor kDeepAmethyst(0x5b, 0x2c, 0x83);
const QColor kInk(0x2e, 0x1a, 0x47);
const QColor kLavender(0xf3, 0xec, 0xf9);
// The colour picture buttons take as see-through (their bottom-left pixel): the middle of the
// button face, so that edges drawn smooth against it blend into the face.
const QColor kButtonFace(0xe8, 0xdd, 0xf2);

// Sizes are given in pixels and not points, so the text keeps its size against the fixed
// coordinates whatever the screen's resolution.
QFont uiFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// --- button pictures and icon -----------------------------------------------------------------

QImage blankPicture() {
    // This format has no alpha channel, so the see-through part has to be marked by a colour. A
    // new QImage is not cleared, which makes the fill necessary.
    QImage image(20, 20, QImage::Format_RGB888);
    image.fill(kButtonFace);
    return image;
}

// "保存当前曲目列表": a memory card with a downward arrow into it.
QImage savePicture() {
    QImage image = blankPicture();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The outline has its cut corner at the top right, from (13, 2) to (17, 6). It starts at x 4
    // and so leaves the bottom-left pixel in the face colour, as the buttons need it.
    card.moveTo(4, 2);
    card.lineTo(13, 2);
    card.lineTo(17, 6);
    card.lineTo(17, 18);
    card.lineTo(4, 18);
    card.closeSubpath();
    p.setPen(QPen(kDeepAmethyst, 1));
    p.setBrush(kAmethyst);
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0xc8, 0x42));
    // Gives three contacts, at x 6, 9 and 12; the next would be at 15, past the limit.
    for (int x = 6; x <= 14; x += 3) {
        p.drawRect(QRectF(x, 3.5, 1.6, 3));
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5.5, 8.5, 10, 8.5), 1, 1);
    p.setBrush(kDeepAmethyst);
    p.drawRect(QRectF(9.5, 9.5, 2, 3.5));
    // The head begins at y 12.5 while the shaft ends at 13. The overlap keeps a seam from showing
    // between them.
    p.drawPolygon(QPolygonF({{7, 12.5}, {14, 12.5}, {10.5, 16.2}}));
    return image;
}

// "关于翠羽&软件使用帮助": a question mark in a round badge.
QImage helpPicture() {
    QImage image = blankPicture();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre of the gradient lies up and to the left of the badge's own centre at (10, 10), so
    // the badge looks lit from there.
    QRadialGradient shine(QPointF(8, 7), 10);
    shine.setColorAt(0, QColor(0xb3, 0x8c, 0xdb));
    shine.setColorAt(1, kDeepAmethyst);
    p.setPen(QPen(kDeepAmethyst, 1));
    p.setBrush(shine);
    p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    p.setPen(Qt::white);
    p.setFont(uiFont(14, true));
    p.drawText(QRectF(1.5, 1, 17, 17), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

// "软件升级": an upward arrow over a bar, in green on amethyst.
QImage upgradePicture() {
    QImage image = blankPicture();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDeepAmethyst, 1));
    p.setBrush(kAmethyst);
    p.drawRoundedRect(QRectF(2.5, 14.5, 15, 3.5), 1, 1);
    p.setPen(QPen(QColor(0x1e, 0x6b, 0x3a), 1));
    p.setBrush(QColor(0x3c, 0xb3, 0x5f));
    // Seven points from the tip around the right side and back. The shaft ends at y 13, which
    // leaves a gap above the bar that starts at 14.5.
    p.drawPolygon(
        QPolygonF({{10, 1.5}, {16.5, 8}, {12.5, 8}, {12.5, 13}, {7.5, 13}, {7.5, 8}, {3.5, 8}}));
    return image;
}

// A kingfisher (翠羽: kingfisher feathers) on an amethyst tile, with two sound waves.
QImage programIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing is in units of a 256-unit square, whatever the size asked for. At
    // 16 pixels a unit is 1/16 pixel, and the 240-unit tile comes out 15 pixels wide.
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0xa8, 0x7b, 0xd6));
    tile.setColorAt(1, kDeepAmethyst);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    // Moves the bird and the waves but not the tile, which is already drawn. The tip of the beak
    // at x 232 lands at 218 and so stays inside the tile.
    p.translate(-14, 4);
    // Body and tail.
    QPainterPath body;
    // The shapes are painted from back to front: the breast covers part of the body, and the head
    // covers both. Changing the order changes the picture.
    body.moveTo(60, 150);
    body.cubicTo(70, 95, 140, 80, 170, 110);
    body.cubicTo(185, 135, 170, 175, 130, 185);
    body.lineTo(70, 215);
    body.lineTo(84, 180);
    body.cubicTo(66, 175, 58, 165, 60, 150);
    p.setBrush(QColor(0x1f, 0x9c, 0xc9));
    p.drawPath(body);
    // Orange breast.
    QPainterPath breast;
    breast.moveTo(110, 180);
    breast.cubicTo(150, 178, 178, 150, 172, 118);
    breast.cubicTo(160, 150, 135, 165, 110, 180);
    p.setBrush(QColor(0xf0, 0x8a, 0x24));
    p.drawPath(breast);
    // Head and long beak.
    p.setBrush(QColor(0x16, 0x7f, 0xad));
    p.drawEllipse(QPointF(160, 98), 30, 28);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawPolygon(QPolygonF({{184, 90}, {232, 104}, {184, 108}}));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(166, 92), 7, 7);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(167, 92), 3.5, 3.5);
    // Sound waves in front of the beak.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, from three o'clock counter-clockwise. This arc
    // runs from -60 to +60 degrees and so bulges to the right, away from the bird.
    p.drawArc(QRectF(190, 130, 40, 50), -60 * 16, 120 * 16);
    p.drawArc(QRectF(180, 118, 64, 74), -55 * 16, 110 * 16);
    return image;
}

// The drop-down arrow of the style's combo boxes.
QImage comboArrowPicture() {
    QImage image(10, 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kDeepAmethyst);
    p.drawPolygon(QPolygonF({{0.5, 0.5}, {9.5, 0.5}, {5, 5.5}}));
    return image;
}

// Writes the whole set into the folder, which is created if need be, and returns false if at least
// one picture could not be saved.
bool writePictures(const QString& folder) {
    QDir().mkpath(folder);
    bool ok = savePicture().save(folder + QStringLiteral("/BitBtn1.png"));
    // The save stands before "&& ok" so that it runs even after an earlier one has failed. The
    // other way round, the first failure would skip the rest.
    ok = helpPicture().save(folder + QStringLiteral("/BitBtn2.png")) && ok;
    ok = upgradePicture().save(folder + QStringLiteral("/BitBtn3.png")) && ok;
    ok = comboArrowPicture().save(folder + QStringLiteral("/combo-arrow.png")) && ok;
    // The icon is drawn anew for each size instead of being scaled down from the largest, so its
    // edges are smoothed for the pixels it really has.
    for (int size : {16, 32, 48, 256}) {
        ok = programIconImage(size).save(folder +
                                         QStringLiteral("/cuiyu-sorter-%1.png").arg(size)) &&
             ok;
    }
    return ok;
}

// --- the help picture ---------------------------------------------------------------------------

struct RenderedWindow {
    // The window as it was grabbed; the rectangles in places are measured from the same top-left
    // corner, so they can be laid over it.
    QImage shot;
    QHash<QString, QRect> places;  // control name -> rectangle in the client area
};

// The main window as the user meets it after reading a card: the built-in banner page, the
// card's tracks listed and one of them selected.
RenderedWindow renderMainWindow(const QString& card) {
    auto* window = new TForm1;
    // The window is shown and exposed before anything is read from it, so that its controls have
    // their final places and sizes.
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    if (!card.isEmpty()) {
        window->openDeviceRoot(card);
        // The folder stands in the drive box as the drive letter a card gets on Windows.
        window->ComboBox1->setEditText(QStringLiteral("G:\\"));
        window->ListView1->selectRow(1);
    }
    // The slot writes to this local variable, so the window that sends the signal must be gone
    // before the function returns; the delete below sees to that.
    bool loaded = false;
    QObject::connect(window->WebBrowser1, &cuiyu::online::TBannerView::loadFinished,
                     [&loaded](bool) { loaded = true; });
    QElapsedTimer wait;
    wait.start();
    // No event loop is running yet, so the events are handled here or the page would never load. A
    // failed load ends the wait too, and after 15 seconds the picture is made without the signal.
    while (!loaded && wait.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Some more time for the page to reach the screen.
    QTest::qWait(1500);
    RenderedWindow rendered{window->grab().toImage(), {}};
    // The search goes through nested controls as well, which is why each position is mapped to the
    // window and not taken relative to its parent. Controls without a name cannot be looked up and
    // are left out.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->objectName().isEmpty()) {
            rendered.places.insert(control->objectName(),
                                   QRect(control->mapTo(window, QPoint(0, 0)), control->size()));
        }
    }
    delete window;
    return rendered;
}

// The parts follow the radius: at 10 the rim is 2 wide and the digit 13 pixels high, at 8 they are
// 1.6 and 10. Pen, brush and font stay changed afterwards, so callers set their own before drawing
// on.
void drawMarker(QPainter& p, QPointF at, int number, double radius = 10) {
    p.setPen(QPen(Qt::white, radius / 5));
    p.setBrush(QColor(0xd9, 0x30, 0x5c));
    p.drawEllipse(at, radius, radius);
    p.setFont(uiFont(int(radius * 1.3), true));
    p.drawText(QRectF(at.x() - radius, at.y() - radius - 1, 2 * radius, 2 * radius),
               Qt::AlignCenter, QString::number(number));
}

void drawWrapped(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
                 const QColor& colour) {
    p.setFont(font);
    p.setPen(colour);
    QTextOption option;
    // Chinese text has no spaces to break at, so a line may break between any two characters where
    // no word boundary fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(box, text, option);
}

// A hand-held bird-call player: speaker grille, display, keys, and a card in its slot.
void drawPlayer(QPainter& p, const QRectF& area) {
    p.save();
    p.translate(area.topLeft());
    // The player is drawn on a field of 200 by 230 units. The help picture gives it 138 by 160
    // pixels, about 0.69 and 0.70, so the shape is hardly stretched.
    p.scale(area.width() / 200.0, area.height() / 230.0);
    p.setRenderHint(QPainter::Antialiasing);

    // Lanyard.
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(120, -6, 50, 40), 0, 180 * 16);

    // Card half inserted at the right side.
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
    p.setBrush(QColor(0x2b, 0x5d, 0xb8));
    // Drawn before the body, which reaches to x 170 and hides the first 10 of the card's 30 units.
    // That makes the card look pushed into its slot.
    p.drawRoundedRect(QRectF(160, 150, 30, 22), 2, 2);
    p.setBrush(QColor(0xf5, 0xc8, 0x42));
    p.drawRect(QRectF(182, 153, 5, 16));

    // Body.
    QLinearGradient shell(0, 0, 180, 0);
    shell.setColorAt(0, QColor(0x4a, 0x55, 0x3a));
    shell.setColorAt(0.5, QColor(0x6b, 0x78, 0x52));
    shell.setColorAt(1, QColor(0x3e, 0x47, 0x30));
    p.setPen(QPen(QColor(0x24, 0x2a, 0x1c), 2));
    p.setBrush(shell);
    p.drawRoundedRect(QRectF(10, 14, 160, 212), 22, 22);

    // Speaker grille.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(QColor(0x2e, 0x33, 0x27));
    p.drawEllipse(QPointF(90, 70), 46, 46);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x12, 0x12, 0x12));
    for (int y = -40; y <= 40; y += 8) {
        for (int x = -40; x <= 40; x += 8) {
            // Keeps the dots of the square grid that lie within 40 units of the centre. (24, 32)
            // is exactly 40 away and stays, while the corner (40, 40) goes. With their own radius
            // of 2.2 the dots stay inside the grille's 46.
            if (x * x + y * y <= 40 * 40) {
                p.drawEllipse(QPointF(90 + x, 70 + y), 2.2, 2.2);
            }
        }
    }

    // Display.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(QColor(0x9f, 0xd3, 0xb0));
    p.drawRoundedRect(QRectF(34, 126, 112, 36), 4, 4);
    p.setPen(QColor(0x14, 0x3d, 0x22));
    p.setFont(uiFont(15, true));
    p.drawText(QRectF(34, 126, 112, 36), Qt::AlignCenter, QStringLiteral("001 竹鸡"));

    // Keys.
    const QString keys[] = {QStringLiteral("◀◀"), QStringLiteral("▶"), QStringLiteral("▶▶")};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(0x18, 0x18, 0x18), 1.5));
        p.setBrush(QColor(0x26, 0x26, 0x26));
        // The keys start at x 36, 74 and 112 and are 32 wide, which leaves 6 units between them.
        const QRectF key(36 + i * 38, 172, 32, 22);
        p.drawRoundedRect(key, 6, 6);
        p.setPen(QColor(0xe0, 0xe0, 0xe0));
        p.setFont(uiFont(10, true));
        p.drawText(key, Qt::AlignCenter, keys[i]);
    }
    p.setPen(QColor(0xe8, 0xe8, 0xd8));
    p.setFont(uiFont(13, true));
    p.drawText(QRectF(10, 198, 160, 22), Qt::AlignCenter, QStringLiteral("翠羽电媒"));
    p.restore();
}

// Builds the page from top to bottom at fixed coordinates: heading, window with the steps beside
// it, cautions, player. The window has to be painted before the steps, since their frames and
// numbers lie on top of it.
QImage composeHelp(const RenderedWindow& rendered) {
    const QImage& mainWindow = rendered.shot;
    // JPEG has no transparency, so the picture has none either and gets a solid ground first.
    QImage picture(700, 762, QImage::Format_RGB32);
    picture.fill(QColor(0xfb, 0xf8, 0xfd));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Heading.
    QLinearGradient band(0, 0, 700, 0);
    band.setColorAt(0, kDeepAmethyst);
    band.setColorAt(1, kAmethyst);
    p.fillRect(QRect(0, 0, 700, 46), band);
    p.setPen(Qt::white);
    p.setFont(uiFont(22, true));
    p.drawText(QRect(16, 0, 500, 46), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("翠羽电媒排序软件 · 使用帮助"));
    p.setFont(uiFont(13));
    p.drawText(QRect(480, 0, 204, 46), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("按步骤操作，轻松排好曲目"));

    // The main window, with a drawn title bar, scaled into the left column.
    const double scale = 0.585;
    // The box follows the window's size. To stay left of the step numbers, which begin at x 448,
    // the window may be at most 745 pixels wide, and to end above the cautions at y 478 at most
    // 683 high.
    const QRectF shotBox(12, 78, mainWindow.width() * scale, mainWindow.height() * scale);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // A shadow: the window painted next covers all but a strip of 3 pixels on the right and at the
    // bottom.
    p.drawRect(shotBox.adjusted(3, -16, 3, 3));
    // Grabbing a widget leaves out the frame that the system puts around it, so a title bar is
    // drawn in the 18 pixels above.
    p.fillRect(QRectF(shotBox.left(), shotBox.top() - 18, shotBox.width(), 18), kDeepAmethyst);
    p.setPen(Qt::white);
    p.setFont(uiFont(10));
    p.drawText(QRectF(shotBox.left() + 6, shotBox.top() - 18, shotBox.width(), 18),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("翠羽电媒排序软件 V1.1"));
    p.drawImage(shotBox, mainWindow);
    p.setPen(QPen(kDeepAmethyst, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(shotBox.adjusted(0, -18, 0, 0));

    struct Step {
        // These must match the object names in the main window. The first one gets the step's
        // number, the others only a frame.
        QStringList controls;
        const char* title;
        const char* text;
    };
    const Step steps[] = {
        {{"Button1"}, "检测磁盘", "插好TF卡、SD卡或U盘，点击“检测可移动磁盘”。"},
        {{"ComboBox1", "Button2"}, "读取列表", "在下拉框中选好磁盘，点击“读取该磁盘曲目列表”。"},
        {{"Button3", "Button4"}, "移动曲目", "选中一首曲目，用“曲目向上”“曲目向下”调整先后。"},
        {{"Button8"}, "修改文件名", "选中曲目后点击“改文件名”，输入新的名字。"},
        {{"Button5"}, "设置序号", "点击“设置序号”，把曲目直接放到想要的位置。"},
        {{"Edit1", "Button6"},
         "按关键词排列",
         "输入鸟名关键词（用逗号隔开），点击“按关键词排列”。"},
        {{"BitBtn1"}, "保存", "点击“保存当前曲目列表”，新顺序写入存储卡。"},
    };

    double y = 64;
    // The count has to match the table above. Seven steps of 58 pixels fill the column: the last
    // starts at y 412 and its text ends at 468. An eighth would start at 470 and run into the
    // cautions.
    for (int i = 0; i < 7; ++i) {
        for (const QString& name : steps[i].controls) {
            const QRectF control = QRectF(rendered.places.value(name));
            // An unknown name gives an empty rectangle. It is reported, and the step's text is
            // drawn all the same.
            if (control.isEmpty()) {
                std::fprintf(stderr, "no control %s in the main window\n", qPrintable(name));
                continue;
            }
            // From window to page: scale first, then add the corner of the box. A control at x 100
            // lands at 12 + 58.5 = 70.5.
            const QRectF onShot(shotBox.left() + control.left() * scale,
                                shotBox.top() + control.top() * scale, control.width() * scale,
                                control.height() * scale);
            p.setPen(QPen(QColor(0xd9, 0x30, 0x5c), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(onShot.adjusted(-2, -2, 2, 2), 3, 3);
            if (name == steps[i].controls.first()) {
                drawMarker(p, onShot.topLeft() + QPointF(-3, -3), i + 1, 8);
            }
        }
        drawMarker(p, QPointF(458, y + 11), i + 1);
        p.setPen(kDeepAmethyst);
        p.setFont(uiFont(14, true));
        p.drawText(QRectF(474, y, 220, 22), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(steps[i].title));
        drawWrapped(p, QRectF(474, y + 22, 218, 34), QString::fromUtf8(steps[i].text), uiFont(11),
                    kInk);
        y += 58;
    }

    // Cautions.
    const QRectF cautions(12, 478, 676, 86);
    p.setPen(QPen(QColor(0xd9, 0x30, 0x5c), 1.5));
    p.setBrush(QColor(0xfd, 0xec, 0xf0));
    p.drawRoundedRect(cautions, 6, 6);
    p.setPen(QColor(0xb0, 0x1e, 0x46));
    p.setFont(uiFont(15, true));
    p.drawText(QRectF(28, 484, 300, 24), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("⚠ 注意事项"));
    drawWrapped(p, QRectF(28, 510, 650, 22),
                QStringLiteral("1．保存曲目列表的过程中，请勿拔出存储卡，以免曲目丢失或损坏！"),
                uiFont(13, true), kInk);
    drawWrapped(p, QRectF(28, 535, 650, 22),
                QStringLiteral("2．本软件只读取存储卡根目录下的曲目，子文件夹里的曲目不会被读取。"),
                uiFont(13, true), kInk);

    // The player and the maker's word.
    p.setPen(Qt::NoPen);
    p.setBrush(kLavender);
    p.drawRoundedRect(QRectF(12, 576, 676, 174), 6, 6);
    drawPlayer(p, QRectF(30, 582, 138, 160));
    p.setPen(kDeepAmethyst);
    p.setFont(uiFont(20, true));
    p.drawText(QRectF(196, 590, 480, 30), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("翠羽电媒 —— 电媒制造专家"));
    drawWrapped(p, QRectF(196, 626, 480, 60),
                QStringLiteral("翠羽一直致力于电媒产品的研发，无论从硬件到软件方面；"
                               "我们深知客户遇到的任何问题，并提供有效的解决方案。"),
                uiFont(13), kInk);
    p.setPen(QColor(0xb0, 0x1e, 0x46));
    p.setFont(uiFont(22, true));
    p.drawText(QRectF(196, 694, 480, 40), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("全国服务热线：4000-123-456"));
    // Ends the painting before the image is handed back, so that no painter is still at work on
    // it.
    p.end();
    return picture;
}

}  // namespace

// Returns 0 when the files were written, 1 when a save failed and 2 for wrong arguments. The
// application object comes first, because fonts and widgets need it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The first argument is the program's own name, so three or four are right. The count is
    // tested before args[1] is touched.
    if (args.size() < 3 || args.size() > 4 ||
        (args[1] != QLatin1String("pictures") && args[1] != QLatin1String("help"))) {
        std::fprintf(stderr, "usage: make-help-picture pictures DIR | help FILE.jpg [CARD]\n");
        return 2;
    }
    if (args[1] == QLatin1String("pictures")) {
        return writePictures(args[2]) ? 0 : 1;
    }
    // The style has to be set before the main window is built, so that the grabbed picture shows
    // it.
    cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri), false);
    // value(3) gives an empty string when CARD is left out, and the window is then shown without
    // reading a folder.
    const QImage picture = composeHelp(renderMainWindow(args.value(3)));
    return picture.save(args[2], "JPEG", 92) ? 0 : 1;
}
