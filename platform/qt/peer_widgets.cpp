/*
 * Turns Qt's events on the peers' widgets into callbacks, and paints or lays out what the stock
 * widgets do not. Window and drag events are passed to whichever callback is installed, and an
 * empty callback is skipped. Panels and images paint from their own fields, while the memo works
 * out its layout again after a change of size, font or palette. Some of the memo's changes raise
 * the very events that start this work, so it compares before it sets.
 */
#include "platform/qt/peer_widgets.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_convert.h"

namespace qtws {

FormWindow::FormWindow() : QWidget(nullptr, Qt::Window) { setAcceptDrops(true); }

// Returning true ends the delivery, so the watched widget never sees the drag. Without a callback,
// or for an object that is not a widget, the event takes its normal course.
bool DropRelay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (watched->isWidgetType() && onDrag) {
            onDrag(static_cast<QWidget*>(watched), event);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // An ignored close event makes Qt leave the window open; with no onClose installed the close
    // box has no effect.
    event->ignore();
    if (onClose) onClose();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
}

void ClientAreaWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
}

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color);
    const QColor highlight = ToQColor(0x80000014);  // button highlight
    const QColor shadow = ToQColor(0x80000010);     // button shadow
    QRect r = rect();
    // Draws `bevelWidth` nested rings and shrinks `r` by a pixel on each side per ring. `r` is
    // shared, so the inner bevel starts where the outer one ended and the caption is centred in
    // what is left: two bevels of width 2 move it in by 4 pixels.
    auto drawBevel = [&](ws::BevelKind kind) {
        if (kind == ws::BevelKind::None) return;
        const QColor topLeft = kind == ws::BevelKind::Raised ? highlight : shadow;
        const QColor bottomRight = kind == ws::BevelKind::Raised ? shadow : highlight;
        for (int i = 0; i < bevelWidth && r.width() > 1 && r.height() > 1; ++i) {
            // The top and left lines stop one pixel short, which leaves the top-right and
            // bottom-left corners to the other colour.
            painter.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
            painter.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
            painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
            painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
            r.adjust(1, 1, -1, -1);
        }
    };
    drawBevel(outer);
    drawBevel(inner);
    if (!caption.isEmpty()) {
        painter.setPen(textColor);
        painter.setFont(font());
        painter.drawText(r, Qt::AlignCenter, caption);
    }
}

ImageWidget::ImageWidget() { setAttribute(Qt::WA_NoSystemBackground); }

void ImageWidget::SetImage(const QImage& image, bool center) {
    // Setting an equal image again causes no repaint.
    if (center == center_ && image == image_) return;
    image_ = image;
    center_ = center;
    update();
}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    QPoint at(0, 0);
    // An image larger than the widget gets a negative offset, so it is cropped on both sides.
    if (center_) at = QPoint((width() - image_.width()) / 2, (height() - image_.height()) / 2);
    painter.drawImage(at, image_);
}

UpDownWidget::UpDownWidget()
    : up_(new PassOnWhenDisabled<QToolButton>(this)), down_(new PassOnWhenDisabled<QToolButton>(this)) {
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        b->setFocusPolicy(Qt::NoFocus);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
}

void UpDownWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    // The lower button takes the odd pixel: a height of 25 gives 12 and 13, with no gap at the
    // bottom.
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

MemoWidget::MemoWidget(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip below the last whole line is painted with the memo's background.
    setAutoFillBackground(true);
}

void MemoWidget::FitWholeLines() {
    // The platform's edit control puts its first line at the top of its client area and keeps a
    // small margin at the sides only. New text brings the document's own margins back.
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    if (frame.topMargin() != 0 || frame.bottomMargin() != 0 || frame.leftMargin() != 1 || frame.rightMargin() != 1) {
        // setMargin sets all four sides, so the side margins have to follow it.
        frame.setMargin(0);
        frame.setLeftMargin(1);
        frame.setRightMargin(1);
        document()->rootFrame()->setFrameFormat(frame);
    }
    // The height of one line as the document lays it out (the font's, before any text).
    qreal line = QFontMetricsF(font()).height();
    const QTextBlock first = document()->firstBlock();
    if (first.layout() && first.layout()->lineCount() > 0) line = first.layout()->lineAt(0).height();
    const int room = contentsRect().height();
    // With 100 pixels of room and lines of 15.3, six lines fit, they take 92 pixels rounded up,
    // and 8 are cut. When not even one line fits, `shown` exceeds the room and the cut is 0.
    const int lines = std::max(1, static_cast<int>(room / line));
    const int shown = static_cast<int>(std::ceil(lines * line));
    const int cut = std::max(0, room - shown);
    // A new margin resizes the viewport, which comes back here through resizeEvent; the comparison
    // ends that round.
    if (viewportMargins().bottom() != cut) setViewportMargins(0, 0, 0, cut);
    QPalette pal = palette();
    // setPalette raises PaletteChange, and changeEvent calls this method again; by then the
    // colours are equal and nothing more is set.
    if (pal.color(QPalette::Window) != pal.color(QPalette::Base)) {
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        setPalette(pal);
    }
}

void MemoWidget::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    FitWholeLines();
}

void MemoWidget::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) FitWholeLines();
}

}  // namespace qtws
