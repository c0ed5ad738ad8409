#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

// The video area of a media without a picture: the cover scaled to fit on the theme's
// background, with the title and the artist under it when there is room for them. It lets the
// mouse through to the video widget under it, whose gestures and menu stay in force.
class CoverView : public QWidget {
    Q_OBJECT

public:
    explicit CoverView(QWidget *parent = nullptr);

    void set_cover(const QImage &image);
    void set_text(const QString &title, const QString &artist);
    void set_colours(const QColor &background, const QColor &text);

    QImage cover() const { return cover_; }
    QString title() const { return title_; }
    QString artist() const { return artist_; }
    // Where the cover is drawn in the widget; empty without a cover.
    QRect cover_rect() const;
    // Whether the title and the artist fit under the cover.
    bool shows_text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Keeps the view the size of its parent.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int text_height() const;

    QImage cover_;
    QString title_;
    QString artist_;
    QColor background_ = QColor(0x1a, 0x20, 0x2c);
    QColor text_colour_ = Qt::white;
};
