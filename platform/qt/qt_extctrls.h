// The widgets of platform/vcl/extctrls.cpp's controls, which the board (qt_board.cpp) builds on.
#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/qt/qt_peer.h"

namespace qtws {

// A panel: filled with its colour, with an outer and an inner bevel and a centred caption.
class PanelWidget : public ForwardsPresses<QWidget> {
public:
    QColor color;
    QColor textColor;
    QString caption;
    ws::BevelKind outer = ws::BevelKind::None;
    ws::BevelKind inner = ws::BevelKind::None;
    int bevelWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An image: draws its icon with its transparency over whatever its parent painted, at the
// top-left corner or centred. Takes no presses: they pass on to the parent.
class ImageWidget : public QWidget {
public:
    ImageWidget();
    void SetImage(const QImage& image, bool center);
    const QImage& Image() const { return image_; }
    // In a board: marked as the chosen item (for screen readers).
    bool selected = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    bool center_ = false;
};

}  // namespace qtws
