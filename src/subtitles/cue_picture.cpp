/*
 * Draws one text cue into an image just large enough for it. The markup becomes rich text, a text
 * document lays it out within the width allowed, and the line rectangles it reports give both the
 * background boxes and the image's size. Painting goes from back to front: boxes, a stroked copy
 * of the text, then the text itself.
 */
#include "subtitles/cue_picture.h"

#include "subtitles/cue_markup.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nuvra {

namespace {

// Paints `document` at the painter's origin, its unstyled text in `colour`.
void paint_document(QPainter &painter, const QTextDocument &document, const QColor &colour) {
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colour);
    document.documentLayout()->draw(&painter, context);
}

} // namespace

QImage draw_cue(const QString &cue, const CueLook &look, int max_width) {
    const CueText text = convert_cue(cue);
    if (text.plain.trimmed().isEmpty() || max_width <= 0)
        return QImage();
    // QFontInfo gives pixels even when the font was set in points. At 40 pixels the padding is 12
    // by 4 and the outline 4.
    const qreal em = QFontInfo(look.font).pixelSize();
    // The band's box reaches a little past the words; the outline is a tenth of the letters.
    const int pad_x = int(std::ceil(em * 0.3));
    const int pad_y = int(std::ceil(em * 0.1));
    const qreal outline = std::max(1.0, em / 10.0);

    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(look.font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.plain.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    document.setDefaultTextOption(option);
    document.setHtml(text.rich);
    document.setTextWidth(std::max(1, max_width - 2 * pad_x));
    // Shrunk to the widest line, so that centring adds no empty margin; rounded up, since a width
    // cut by a fraction could wrap a line again.
    document.setTextWidth(std::ceil(document.idealWidth()));

    // One box around each line, joined where they touch so that no part is covered twice.
    QPainterPath boxes;
    // Padded boxes of neighbouring lines overlap, and the default odd-even rule would leave the
    // overlap unpainted.
    boxes.setFillRule(Qt::WindingFill);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QPointF block_origin = document.documentLayout()->blockBoundingRect(block).topLeft();
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QRectF line = layout->lineAt(i).naturalTextRect().translated(block_origin);
            if (line.width() > 0)
                boxes.addRect(line.adjusted(-pad_x, -pad_y, pad_x, pad_y));
        }
    }
    const QRectF area = boxes.boundingRect();
    if (area.isEmpty())
        return QImage();
    // toSize rounds to the nearest pixel, so a width of 100.4 gives 100; the extra pixel holds the
    // rest.
    QImage image(area.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-area.topLeft());
    painter.fillPath(boxes, look.background);

    // The outline: the same text, stroked wide in the background's colour, under the letters.
    QColor outline_colour = look.background;
    outline_colour.setAlpha(255);
    std::unique_ptr<QTextDocument> outlined(document.clone());
    // Both documents must break their lines alike, or the outline would not lie under its letters.
    outlined->setTextWidth(document.textWidth());
    QTextCursor all(outlined.get());
    all.select(QTextCursor::Document);
    QTextCharFormat stroke;
    // The pen is centred on the letter's edge: of 8 pixels, 4 show outside and the text painted
    // later covers the rest.
    stroke.setTextOutline(
        QPen(outline_colour, 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    stroke.setForeground(outline_colour);
    // Merging keeps the markup's bold and italics, so the shapes still match.
    all.mergeCharFormat(stroke);
    paint_document(painter, *outlined, outline_colour);
    paint_document(painter, document, look.text);
    return image;
}

} // namespace nuvra
