#pragma once
// A status bar of fixed panels, like the Windows status control: each panel has a width, the
// last one reaches the right end of the bar, and an owner-drawn panel is handed to whoever
// listens to drawPanel whenever the bar is laid out or painted.

#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

class TStatusBar : public QWidget {
    Q_OBJECT

  public:
    struct Panel {
        QString text;
        int width = 50;
        bool ownerDraw = false;
    };

    explicit TStatusBar(QWidget* parent = nullptr);

    void addPanel(const Panel& panel);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    const Panel& panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
    // The panel's rectangle in the bar's coordinates, inside the bar's top border and the gap
    // between panels.
    QRect panelRect(int index) const;

  signals:
    void drawPanel(TStatusBar* statusBar, int panel, const QRect& rect);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void emitOwnerDrawn();

    std::vector<Panel> panels_;
};
