/*
 * Paints a cover image with up to two lines of text beneath it, in a widget that follows its
 * parent's size. The setters store their values and schedule a repaint; the layout is worked out
 * afresh from the current size, font and contents whenever it is needed. The text height decides
 * whether the text fits, that decides how much room the cover gets, and painting follows both, so
 * measuring and drawing have to agree.
 */
#include "widgets/cover_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int margin = 16;
constexpr int text_gap = 10;
// Below this the text goes and the cover has the whole area.
constexpr int min_cover_side_with_text = 96;

} // namespace

CoverView::CoverView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear an opaque widget before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("cover_view"));
    if (parent) {
        // The filter reports only later resizes, so the current size is taken over here as well.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool CoverView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CoverView::set_cover(const QImage &image) {
    cover_ = image;
    update();
}

void CoverView::set_text(const QString &title, const QString &artist) {
    title_ = title;
    artist_ = artist;
    setAccessibleName(artist.isEmpty() ? title : artist + QLatin1String(" - ") + title);
    update();
}

void CoverView::set_colours(const QColor &background, const QColor &text) {
    background_ = background;
    text_colour_ = text;
    update();
}

// Uses the same bold font, 1.3 factor and 2 pixel line gap as paintEvent; change them together, or
// the text no longer fits the room kept for it.
int CoverView::text_height() const {
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(font().pointSizeF() * 1.3);
    int height = QFontMetrics(bold).height();
    if (!artist_.isEmpty())
        height += QFontMetrics(font()).height() + 2;
    return height;
}

bool CoverView::shows_text() const {
    if (title_.isEmpty() && artist_.isEmpty())
        return false;
    // With a text height of 40, a widget 300 high leaves 300 - 32 - 10 - 40 = 218 and shows the
    // text; one 170 high leaves 88, below 96, and drops it. Without a cover the text shows
    // whatever the room.
    const int room = height() - 2 * margin - text_gap - text_height();
    return room >= min_cover_side_with_text || cover_.isNull();
}

QRect CoverView::cover_rect() const {
    if (cover_.isNull())
        return {};
    QRect area = rect().adjusted(margin, margin, -margin, -margin);
    if (shows_text())
        area.setBottom(area.bottom() - text_gap - text_height());
    if (area.width() <= 0 || area.height() <= 0)
        return {};
    // The cover grows or shrinks to fit: 1000x500 in a 400x400 area becomes 400x200, centred.
    const QSize size = cover_.size().scaled(area.size(), Qt::KeepAspectRatio);
    QRect drawn(QPoint(0, 0), size);
    drawn.moveCenter(area.center());
    return drawn;
}

void CoverView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const QRect drawn = cover_rect();
    if (!drawn.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(drawn, cover_);
    }
    if (!shows_text())
        return;
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(font().pointSizeF() * 1.3);
    const QFontMetrics title_metrics(bold);
    const QFontMetrics artist_metrics(font());
    // Under the cover, or in the middle without one.
    int top = drawn.isEmpty() ? (height() - text_height()) / 2 : drawn.bottom() + 1 + text_gap;
    const int width = this->width() - 2 * margin;
    painter.setPen(text_colour_);
    painter.setFont(bold);
    // An empty title still takes up its line, so an artist alone stands on the second line, as
    // text_height counts it.
    painter.drawText(QRect(margin, top, width, title_metrics.height()), Qt::AlignCenter,
                     title_metrics.elidedText(title_, Qt::ElideRight, width));
    if (artist_.isEmpty())
        return;
    top += title_metrics.height() + 2;
    QColor faded = text_colour_;
    faded.setAlphaF(0.75f);
    painter.setPen(faded);
    painter.setFont(font());
    painter.drawText(QRect(margin, top, width, artist_metrics.height()), Qt::AlignCenter,
                     artist_metrics.elidedText(artist_, Qt::ElideRight, width));
}
