// The up-down control: the Qt side of TUpDown in platform/vcl/comctrls.cpp.
#pragma once
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/qt/qt_peer.h"

namespace qtws {

// Two arrow buttons stacked vertically. A press on an arrow (repeated while held) goes to
// onStep with 1 for up and 0 for down, and one step. With the focus (from Tab only; the arrows
// never take it) the keys step as the arrows do: Up and Down one, Page Up and Page Down ten,
// Home and End to either end; both arrows then show a focus frame. To a screen reader it is a
// spin button with the position, minimum and maximum, which it can step up and down.
class UpDownWidget : public QWidget {
    Q_OBJECT

public:
    UpDownWidget();
    QToolButton* up() const { return up_; }
    QToolButton* down() const { return down_; }
    std::function<void(bool up, int steps)> onStep;
    int minimum = 0, maximum = 100, position = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

std::unique_ptr<PeerFamily> MakeUpDownFamily(PeerTable& peers);

}  // namespace qtws
