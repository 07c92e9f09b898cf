// SPDX-License-Identifier: MIT
#include "linemonitorwindow.h"

#include "cjkfont.h"
#include "linerecordmodel.h"
#include "messages.h"
#include "requestframe.h"
#include "safefile.h"

#include <QApplication>
#include <QByteArrayView>
#include <QCache>
#include <QColorSpace>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QSaveFile>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

class KindFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFilter(int filter)
    {
        m_filter = filter;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        using Kind = LineRecordModel::Kind;
        if (m_filter == LineMonitorWindow::AllFrames)
            return true;
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (m_filter == LineMonitorWindow::Problems)
            return index.data(LineRecordModel::ProblemRole).toBool();
        const auto kind = Kind(index.data(LineRecordModel::KindRole).toInt());
        switch (m_filter) {
        case LineMonitorWindow::Requests:
            return kind == Kind::Request;
        case LineMonitorWindow::Replies:
            return kind == Kind::Reply;
        case LineMonitorWindow::Echoes:
            return kind == Kind::Echo;
        case LineMonitorWindow::Leftovers:
            return kind == Kind::Leftover;
        default:
            return true;
        }
    }

private:
    int m_filter = LineMonitorWindow::AllFrames;
};

// The frame table's scroll bar. A scroll bar repaints whenever its range or
// value changes, and the table's changes each second as frames come; this one
// repaints only when what it shows changed: its handle moved or grew (then only
// where the handle's look changed, see changedArea()), or an end was reached or
// left. Following the
// newest frame, with the handle at its least length at the bottom, that is
// hardly ever.
class FrameScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        // Once the changes of this turn of the event loop are all made.
        if (!m_checkPosted) {
            m_checkPosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_checkPosted = false;
                    const Look now = look();
                    if (now == m_painted)
                        return;
                    // Only where the handle was and is, when that is all
                    // that changed: a short rectangle, not the whole bar.
                    if (now.atStart == m_painted.atStart && now.atEnd == m_painted.atEnd
                        && m_painted.handle.isValid())
                        for (const QRect &area : changedArea(m_painted.handle, now.handle))
                            repaintInBands(area);
                    else
                        update();
                },
                Qt::QueuedConnection);
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        m_painted = look();
        QScrollBar::paintEvent(event);
    }

private:
    // Qt's raster engine hands a fill of more than about a hundred pixel rows
    // to its thread pool in parts. While the table grows, the handle is long
    // and changes length each second: repainted whole, it would wake those
    // threads each time; repainted in bands shorter than that, one after the
    // other, the same pixels come from this thread alone.
    void repaintInBands(const QRect &area)
    {
        constexpr int band = 64;
        if (area.height() <= band || !isVisible()) {
            update(area);
            return;
        }
        for (int top = area.top(); top <= area.bottom(); top += band)
            repaint(QRect(area.left(), top, area.width(), std::min(band, area.bottom() - top + 1)));
    }

    // Where the handle's look changed: where it was and is. Fusion draws a
    // handle whose rows are all alike along it, but for a few at each end
    // (its edge lines), so there only the rows near its ends and those it
    // left or took change: while the table grows, a strip at the top of a
    // handle that shortens, not the whole handle.
    QRegion changedArea(const QRect &was, const QRect &is) const
    {
        constexpr int edge = 2; // the rows of a handle's edge lines, and one more
        const QRect whole = (was | is).adjusted(-edge, -edge, edge, edge) & rect();
        if (orientation() != Qt::Vertical || was.left() != is.left() || was.width() != is.width()
            || !style()->inherits("QFusionStyle")
            || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
            return whole;
        const auto rows = [&whole](int a, int b) {
            return QRect(whole.left(), std::min(a, b) - edge, whole.width(), std::abs(a - b) + 1 + 2 * edge) & whole;
        };
        QRegion changed;
        if (was.top() != is.top())
            changed |= rows(was.top(), is.top());
        if (was.bottom() != is.bottom())
            changed |= rows(was.bottom(), is.bottom());
        return changed;
    }

    struct Look
    {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Look &o) const
        {
            return handle == o.handle && atStart == o.atStart && atEnd == o.atEnd;
        }
    };

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    Look m_painted;
    bool m_checkPosted = false;
};

// A frame table's cells, as the style draws any table cell, less needless
// steps. Before drawing a cell the style lays its text out to learn its size,
// and then lets a table cell's text take the whole cell whatever that size
// was: that first layout is left out. Cells with a check box, an icon or
// wrapped text (none of this table's) go the usual way; size hints still
// measure the text.
//
// A frame's bytes are often far wider than their cell, and the style lays
// the whole text out (twice) to find where to cut it short; whatever lies
// beyond the cell cannot show, so the style gets the bytes up to a little
// past the cell's right edge, and cuts them at the same place.
//
// A plain cell (not selected, not current, no background of its own) is only
// its text, under Fusion. The style lays that text out once to find where it
// goes and whether it must be cut short, and then once more to draw it; the
// table draws the first layout itself where nothing was cut: the same glyphs
// at the same place, for one layout instead of two. Printable ASCII (the
// time, the lengths, the bytes) needs no layout at all in this table's font:
// its glyphs go where a layout would put them. Short texts that come again
// and again (a direction, a verdict) are laid out once and kept.
class FrameCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        constexpr auto measured = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                                  | QStyleOptionViewItem::WrapText;
        if (cell.features & measured) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (index.column() == LineRecordModel::BytesColumn)
            cell.text.truncate(std::max(2, int(cell.rect.width() / narrowestHexDigit(cell.font)) + 2));
        cell.features.setFlag(QStyleOptionViewItem::HasDisplay, false);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // A time's date, hour and minute (up to its last colon) are the same
        // in row after row.
        const qsizetype steady =
            index.column() == LineRecordModel::TimeColumn ? cell.text.lastIndexOf(QLatin1Char(':')) + 1 : 0;
        if (!drawPlainCell(painter, cell, style, steady))
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }

private:
    // The style's way with a cell that shows only its text on one line, as
    // Fusion draws it; false, and nothing drawn, for any other cell. The
    // first `steady` characters of the text (if more than none and fewer than
    // all) come again in row after row while the rest changes.
    bool drawPlainCell(QPainter *painter, const QStyleOptionViewItem &cell, const QStyle *style,
                       qsizetype steady) const
    {
        constexpr auto marked = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;
        if ((cell.state & marked) || cell.backgroundBrush.style() != Qt::NoBrush || cell.text.isEmpty()
            || cell.text.contains(QLatin1Char('\n')) || cell.text.contains(QChar::LineSeparator)
            || !style->inherits("QFusionStyle"))
            return false;
        QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
            group = QPalette::Inactive;
        if (cell.font != m_laidOutFont) {
            m_laidOut.clear();
            m_drawn.clear();
            m_seen.clear();
            m_steady.reset();
            m_laidOutFont = cell.font;
        }
        // A cell drawn before with the same text, size and colours: its
        // pixels. Of a text with a steady part, that part's pixels.
        const qsizetype length = cell.text.size();
        const qsizetype kept = steady > 0 && steady < length ? steady : length;
        std::optional<DrawnCell> drawn = drawnCell(painter, cell, cell.text.left(kept), group);
        const QImage *pixels = drawn ? keptPixels(*drawn) : nullptr;
        if (pixels && kept == length) {
            painter->drawImage(QPointF(cell.rect.topLeft()), *pixels);
            return true;
        }

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        const QRect textRect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).adjusted(margin, 0, -margin, 0);
        const Qt::Alignment alignment = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
        const QColor pen = cell.palette.color(group, QPalette::Text);

        // Printable ASCII set from the left: the glyphs of its steady part do
        // not depend on what follows them (unless the ellipsis cuts into it),
        // so that part's pixels are kept as a whole cell's are, and the rest
        // is drawn over them.
        if (const std::optional<AsciiLine> line = asciiLine(cell, textRect, alignment)) {
            const qsizetype count = line->glyphs.size();
            const qsizetype split = kept == length ? count : kept;
            if (split > line->shown && split < count) {
                drawGlyphs(painter, cell.rect, pen, *line, 0, count);
                return true;
            }
            if (pixels) {
                painter->drawImage(QPointF(cell.rect.topLeft()), *pixels);
            } else {
                drawGlyphs(painter, cell.rect, pen, *line, 0, split);
                if (drawn)
                    keepPixels(painter, cell.rect, *drawn, split < count);
            }
            if (split < count)
                drawGlyphs(painter, cell.rect, pen, *line, split, count);
            return true;
        }

        if (kept < length) {
            drawn = drawnCell(painter, cell, cell.text, group);
            if (drawn && (pixels = keptPixels(*drawn))) {
                painter->drawImage(QPointF(cell.rect.topLeft()), *pixels);
                return true;
            }
        }
        if (!drawLaidOut(painter, cell, textRect, alignment, pen))
            return false;
        if (drawn)
            keepPixels(painter, cell.rect, *drawn);
        return true;
    }

    static void beginText(QPainter *painter, const QRect &cell, const QColor &pen)
    {
        painter->save();
        painter->setClipRect(cell);
        painter->setPen(pen);
    }

    // A line of printable ASCII: the layout's glyphs at the layout's places,
    // found without laying the text out.
    struct AsciiLine
    {
        const QGlyphRun *run = nullptr; // the font and flags
        QVarLengthArray<quint32, 128> glyphs;
        QVarLengthArray<QPointF, 128> positions;
        qsizetype shown = 0; // characters of the text shown: all, or those before the ellipsis
        QPointF origin;
    };

    // The cell's text as such a line, where it is only printable ASCII, set
    // left to right from the left, and fits or is cut short at its right end
    // (as QFontMetrics::elidedText cuts it: before the first character that
    // leaves no room for the ellipsis); none otherwise.
    std::optional<AsciiLine> asciiLine(const QStyleOptionViewItem &cell, const QRect &textRect,
                                       Qt::Alignment alignment) const
    {
        const AsciiGlyphs &ascii = asciiGlyphs(cell.font);
        if (!ascii.run.has_value() || cell.direction != Qt::LeftToRight
            || (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) != Qt::AlignLeft)
            return std::nullopt;
        AsciiLine line;
        line.run = &*ascii.run;
        qreal x = 0;
        for (const QChar c : cell.text) {
            const int i = c.unicode() - AsciiGlyphs::kFirst;
            if (i < 0 || i >= AsciiGlyphs::kCount)
                return std::nullopt;
            line.glyphs.append(ascii.glyph[i]);
            line.positions.append(QPointF(x, 0));
            x += ascii.advance[i];
        }
        line.shown = cell.text.size();
        if (x > textRect.width()) {
            const qreal room = textRect.width() - ascii.ellipsisAdvance;
            if (cell.textElideMode != Qt::ElideRight || ascii.ellipsis == 0 || line.shown <= 1 || room < 0)
                return std::nullopt;
            qsizetype shown = 0;
            for (qreal width = 0; shown < line.shown; ++shown) {
                width += ascii.advance[cell.text[shown].unicode() - AsciiGlyphs::kFirst];
                if (width >= room)
                    break;
            }
            line.shown = shown;
            line.glyphs.resize(shown);
            line.glyphs.append(ascii.ellipsis);
            line.positions.resize(shown + 1);
        }
        const QRect layoutRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell.displayAlignment,
                                                     QSize(qRound(x), ascii.height), textRect);
        line.origin = QPointF(textRect.x(), layoutRect.top() + ascii.ascent);
        return line;
    }

    // Glyphs [from, to) of the line, as the whole line would draw them.
    static void drawGlyphs(QPainter *painter, const QRect &cell, const QColor &pen, const AsciiLine &line,
                           qsizetype from, qsizetype to)
    {
        QGlyphRun run = *line.run;
        run.setGlyphIndexes(QList<quint32>(line.glyphs.begin() + from, line.glyphs.begin() + to));
        run.setPositions(QList<QPointF>(line.positions.begin() + from, line.positions.begin() + to));
        beginText(painter, cell, pen);
        painter->drawGlyphRun(line.origin, run);
        painter->restore();
    }

    // Any other text, laid out as the style lays it out.
    bool drawLaidOut(QPainter *painter, const QStyleOptionViewItem &cell, const QRect &textRect,
                     Qt::Alignment alignment, const QColor &pen) const
    {
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(cell.direction);
        textOption.setAlignment(alignment);
        const auto layOut = [&](QTextLayout &layout) {
            layout.setTextOption(textOption);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid())
                line.setLineWidth(textRect.width());
            layout.endLayout();
        };
        // A short text that fits is laid out once and kept: a column shows
        // the same few (a direction, a verdict) again and again.
        const QString key = QString::number(textRect.width()) + QLatin1Char('/') + QString::number(int(alignment))
                            + QLatin1Char('/') + QString::number(int(cell.direction)) + QLatin1Char('/') + cell.text;
        std::shared_ptr<QTextLayout> layout = m_laidOut.value(key);
        if (!layout) {
            layout = std::make_shared<QTextLayout>(cell.text, cell.font);
            layOut(*layout);
            if (layout->lineCount() != 1)
                return false;
            if (cell.text.size() <= kLongestKept && layout->lineAt(0).naturalTextWidth() <= textRect.width()) {
                if (m_laidOut.size() >= kMostKept)
                    m_laidOut.clear();
                m_laidOut.insert(key, layout);
            }
        }
        const QRect layoutRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell.displayAlignment,
                                                     layout->boundingRect().size().toSize(), textRect);
        const QPointF position(textRect.x(), layoutRect.top());
        beginText(painter, cell.rect, pen);
        if (layout->lineAt(0).naturalTextWidth() <= textRect.width()) {
            layout->draw(painter, position);
        } else {
            QTextLayout elided(QFontMetrics(cell.font).elidedText(cell.text, cell.textElideMode, textRect.width()),
                               cell.font);
            layOut(elided);
            elided.draw(painter, position);
        }
        painter->restore();
        return true;
    }

    // What a plain cell's pixels depend on: its text and size, how the text is
    // set, its colours and the device's scale. The row behind the cell is one
    // colour; the place on the device does not matter, as long as the cell
    // covers whole pixels.
    struct DrawnCell
    {
        QString text;
        QSize size;
        int setting = 0; // alignment, direction, elide mode, hover
        quint64 pen = 0;
        quint64 background = 0;
        qreal scale = 1;

        bool operator==(const DrawnCell &o) const
        {
            return setting == o.setting && size == o.size && pen == o.pen && background == o.background
                   && scale == o.scale && text == o.text;
        }
        friend size_t qHash(const DrawnCell &c, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, c.text, c.size.width(), c.size.height(), c.setting, c.pen, c.background, c.scale);
        }
    };

    // The device pixels a rectangle covers where the painter draws into an
    // image (a window's backing store, or an image the table is rendered
    // into), unscaled or scaled alike along both axes; none where it covers
    // parts of pixels or the painter draws elsewhere.
    static std::optional<QRect> devicePixels(QPainter *painter, const QRect &rect)
    {
        const QPaintEngine *engine = painter->paintEngine();
        if (!engine || !engine->paintDevice() || engine->paintDevice()->devType() != QInternal::Image)
            return std::nullopt;
        const QTransform &device = painter->deviceTransform();
        if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0)
            return std::nullopt;
        const QRectF mapped = device.mapRect(QRectF(rect));
        const QRect pixels = mapped.toRect();
        if (QRectF(pixels) != mapped)
            return std::nullopt;
        return pixels;
    }

    std::optional<DrawnCell> drawnCell(QPainter *painter, const QStyleOptionViewItem &cell, const QString &text,
                                       QPalette::ColorGroup group) const
    {
        const QBrush &behind = cell.palette.brush(
            group, cell.features & QStyleOptionViewItem::Alternate ? QPalette::AlternateBase : QPalette::Base);
        if (behind.style() != Qt::SolidPattern || !devicePixels(painter, cell.rect))
            return std::nullopt;
        const int setting = int(cell.displayAlignment) | int(cell.direction) << 16 | int(cell.textElideMode) << 20
                            | int(bool(cell.state & QStyle::State_MouseOver)) << 24;
        return DrawnCell{text,
                         cell.rect.size(),
                         setting,
                         quint64(cell.palette.color(group, QPalette::Text).rgba64()),
                         quint64(behind.color().rgba64()),
                         painter->deviceTransform().m11()};
    }

    // A cell drawn a second time is kept as the pixels it left on the device,
    // if all of them were drawn just now (none outside what is being painted).
    // A steady part lasts until the next one (a time's minute does not come
    // back): it takes the place of the one kept before it.
    void keepPixels(QPainter *painter, const QRect &rect, const DrawnCell &cell, bool steadyPart = false) const
    {
        const size_t hash = qHash(cell);
        if (!m_seen.contains(hash)) {
            if (m_seen.size() >= kMostSeen)
                m_seen.clear();
            m_seen.insert(hash);
            return;
        }
        const std::optional<QRect> pixels = devicePixels(painter, rect);
        if (!pixels)
            return;
        QPaintEngine *engine = painter->paintEngine();
        const QRegion painted = engine->systemClip();
        if ((!painted.isEmpty() && !QRegion(*pixels).subtracted(painted).isEmpty())
            || (painter->hasClipping() && !QRegion(rect).subtracted(painter->clipRegion()).isEmpty()))
            return;
        const QImage &device = *static_cast<const QImage *>(engine->paintDevice());
        if (!device.rect().contains(*pixels))
            return;
        auto *kept = new KeptPixels(m_spares.copy(device, *pixels), m_spares);
        kept->image.setDevicePixelRatio(cell.scale);
        if (steadyPart) {
            if (m_steady && !(*m_steady == cell))
                m_drawn.remove(*m_steady);
            m_steady = cell;
        }
        m_drawn.insert(cell, kept, kept->image.sizeInBytes());
    }

    const QImage *keptPixels(const DrawnCell &cell) const
    {
        const KeptPixels *kept = m_drawn.object(cell);
        return kept ? &kept->image : nullptr;
    }

    // Images of kept cells that the cache has let go, for the next cells of
    // their size. Cells come in a few sizes (a column's width by a row's
    // height), and once the cache is full each cell kept pushes an older one
    // out: the new one takes over the old one's image instead of asking the
    // heap for another (several times a minute while the values change), which
    // would leave the heap in pieces that grow it.
    class SpareImages
    {
    public:
        // The pixels of a rectangle of the device, in a spare image where
        // one fits, else in a new one.
        QImage copy(const QImage &device, const QRect &pixels)
        {
            const int depth = device.depth();
            const auto fits = [&](const QImage &image) {
                return image.size() == pixels.size() && image.format() == device.format()
                       && image.colorSpace() == device.colorSpace();
            };
            const auto spare = std::find_if(m_images.begin(), m_images.end(), fits);
            if (spare == m_images.end() || depth % 8 != 0)
                return device.copy(pixels);
            QImage image = std::move(*spare);
            m_images.erase(spare);
            m_bytes -= image.sizeInBytes();
            const qsizetype left = qsizetype(pixels.left()) * depth / 8;
            const qsizetype width = qsizetype(pixels.width()) * depth / 8;
            for (int y = 0; y < pixels.height(); ++y)
                std::memcpy(image.scanLine(y), device.constScanLine(pixels.top() + y) + left, size_t(width));
            return image;
        }

        // Up to kSpareBytes of them, the newest; an image larger than that is not kept.
        void give(QImage image)
        {
            if (image.sizeInBytes() > kSpareBytes)
                return;
            m_bytes += image.sizeInBytes();
            m_images.push_back(std::move(image));
            while (m_bytes > kSpareBytes) {
                m_bytes -= m_images.front().sizeInBytes();
                m_images.erase(m_images.begin());
            }
        }

    private:
        static constexpr qsizetype kSpareBytes = 256 * 1024;
        std::vector<QImage> m_images;
        qsizetype m_bytes = 0;
    };

    // A cell's pixels in the cache; its image becomes a spare when the cache lets it go.
    struct KeptPixels
    {
        KeptPixels(QImage pixels, SpareImages &spares)
            : image(std::move(pixels))
            , spares(spares)
        {
        }
        KeptPixels(const KeptPixels &) = delete;
        KeptPixels &operator=(const KeptPixels &) = delete;
        ~KeptPixels() { spares.give(std::move(image)); }

        QImage image;
        SpareImages &spares;
    };

    // How a layout sets the printable ASCII characters in a font: each one's
    // glyph and advance, and the line they make. Only where one font of the
    // family draws them all, with glyphs and advances that do not change with
    // their neighbours (no shaping, no kerning), as in this table's
    // monospaced font.
    struct AsciiGlyphs
    {
        static constexpr int kFirst = 0x20;
        static constexpr int kCount = 0x7F - kFirst;
        QFont font;
        std::optional<QGlyphRun> run; // the font and flags of a run of them; none when they take more than one font
        quint32 glyph[kCount] = {};
        qreal advance[kCount] = {};
        qreal ascent = 0;
        int height = 0;       // of a line of them, as the style rounds it
        quint32 ellipsis = 0; // the glyph of "\u2026" where the same font has it, else 0
        qreal ellipsisAdvance = 0;
    };

    const AsciiGlyphs &asciiGlyphs(const QFont &font) const
    {
        if (m_ascii && m_ascii->font == font)
            return *m_ascii;
        m_ascii = std::make_unique<AsciiGlyphs>();
        AsciiGlyphs &a = *m_ascii;
        a.font = font;
        if (!(font.styleStrategy() & QFont::PreferNoShaping) || font.kerning())
            return a; // a glyph's advance could depend on its neighbours
        QString all;
        for (int i = 0; i < AsciiGlyphs::kCount; ++i)
            all += QLatin1Char(char(AsciiGlyphs::kFirst + i));
        // With the ellipsis a cut-short text ends with, if the same font has it.
        for (const QString &text : {all + QChar(0x2026), all}) {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::ManualWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            if (!line.isValid() || runs.size() != 1 || runs[0].glyphIndexes().size() != text.size())
                continue;
            const QList<quint32> glyphs = runs[0].glyphIndexes();
            const QList<QPointF> positions = runs[0].positions();
            if (glyphs.contains(0u))
                continue; // a character the font lacks
            const auto advance = [&](qsizetype i) {
                return (i + 1 < glyphs.size() ? positions[i + 1].x() : line.naturalTextWidth()) - positions[i].x();
            };
            for (int i = 0; i < AsciiGlyphs::kCount; ++i) {
                a.glyph[i] = glyphs[i];
                a.advance[i] = advance(i);
            }
            if (glyphs.size() > AsciiGlyphs::kCount) {
                a.ellipsis = glyphs[AsciiGlyphs::kCount];
                a.ellipsisAdvance = advance(AsciiGlyphs::kCount);
            }
            a.ascent = line.ascent();
            a.height = layout.boundingRect().size().toSize().height();
            a.run = runs[0];
            break;
        }
        return a;
    }

    // The least advance of the characters hex text is made of, in this font.
    qreal narrowestHexDigit(const QFont &font) const
    {
        if (m_hexAdvance <= 0 || font != m_hexFont) {
            const QFontMetricsF metrics(font);
            m_hexFont = font;
            m_hexAdvance = metrics.horizontalAdvance(QLatin1Char(' '));
            for (const char c : QByteArrayView("0123456789ABCDEF"))
                m_hexAdvance = std::min(m_hexAdvance, metrics.horizontalAdvance(QLatin1Char(c)));
            m_hexAdvance = std::max(m_hexAdvance, qreal(1));
        }
        return m_hexAdvance;
    }

    mutable std::unique_ptr<AsciiGlyphs> m_ascii;
    // Short texts laid out, by width, alignment, direction and text, for one font.
    static constexpr int kLongestKept = 40;
    static constexpr int kMostKept = 256;
    mutable QHash<QString, std::shared_ptr<QTextLayout>> m_laidOut;
    // Cells' pixels, up to a megabyte, the least recently drawn going first
    // (their images to the spares, declared first so that they outlive the
    // cache); and the cells drawn once so far.
    static constexpr qsizetype kKeptPixelBytes = 1 << 20;
    static constexpr qsizetype kMostSeen = 1024;
    mutable SpareImages m_spares;
    mutable QCache<DrawnCell, KeptPixels> m_drawn{kKeptPixelBytes};
    mutable QSet<size_t> m_seen;
    mutable std::optional<DrawnCell> m_steady; // the steady part kept last
    mutable QFont m_laidOutFont;
    mutable QFont m_hexFont;
    mutable qreal m_hexAdvance = 0;
};

// A table of frames: it grows at its end, and once the ring is full it loses
// as many rows at its top. QTableView answers any change of its row count by
// laying out and repainting every row on screen, however few rows came; this
// table, for rows that came at the end and rows that went at the top (all of
// one height), keeps what is on screen where it is, sets the scroll bar's
// range and paints the new rows only where they are already in sight. The
// window then follows the newest frame by scrolling, which moves what is on
// screen and paints only the rows that scrolled in. Any other change (a
// reset, the filter, rows elsewhere, another model) takes QTableView's own
// full layout.
class FrameTable : public QTableView
{
public:
    explicit FrameTable(QWidget *parent)
        : QTableView(parent)
    {
        setVerticalScrollBar(new FrameScrollBar(Qt::Vertical, this));
        setItemDelegate(new FrameCellDelegate(this));
        takeGrid();
    }

    void setModel(QAbstractItemModel *model) override
    {
        if (model != this->model()) {
            for (const QMetaObject::Connection &c : m_modelConnections)
                disconnect(c);
            m_modelConnections.clear();
            if (model) {
                // Changes that do not come through the slots below.
                const auto full = [this] { needFullLayout(); };
                m_modelConnections = {connect(model, &QAbstractItemModel::layoutChanged, this, full),
                                      connect(model, &QAbstractItemModel::columnsInserted, this, full),
                                      connect(model, &QAbstractItemModel::columnsRemoved, this, full),
                                      connect(model, &QAbstractItemModel::rowsMoved, this, full)};
            }
        }
        needFullLayout();
        QTableView::setModel(model);
    }

    void reset() override
    {
        needFullLayout();
        QTableView::reset();
    }

    void doItemsLayout() override
    {
        const bool cheap = m_pending == Pending::AtTheEnds && layoutAtTheEnds();
        m_pending = Pending::Nothing;
        m_newRows = 0;
        m_goneRows = 0;
        if (!cheap)
            QTableView::doItemsLayout();
    }

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override
    {
        if (m_pending != Pending::Full && !parent.isValid() && model() && end == model()->rowCount() - 1) {
            m_pending = Pending::AtTheEnds;
            m_newRows += end - start + 1;
        } else {
            needFullLayout();
        }
        QTableView::rowsInserted(parent, start, end);
    }

    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override
    {
        // Rows that go at the top, none of them one that came since the last layout.
        if (m_pending != Pending::Full && !parent.isValid() && model() && start == 0
            && end < model()->rowCount() - m_newRows) {
            m_pending = Pending::AtTheEnds;
            m_goneRows += end + 1;
        } else {
            needFullLayout();
        }
        QTableView::rowsAboutToBeRemoved(parent, start, end);
    }

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::LayoutDirectionChange)
            needFullLayout();
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange)
            takeGrid();
        QTableView::changeEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QTableView::paintEvent(event);
        if (showGrid() && gridStyle() == Qt::NoPen)
            paintGrid(event->region());
    }

private:
    // The grid's lines. QTableView draws them with a pen, which sets a line's
    // pixels one at a time: the lines of a tick's new rows cost more than half
    // as much as their text. This table fills them as one-pixel rectangles,
    // the same pixels, where its rows and columns are simple (left to right,
    // no line at the top or left edge, which some styles draw); otherwise
    // QTableView draws them.
    void takeGrid()
    {
        const bool simple =
            isLeftToRight() && !style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, nullptr, this);
        setGridStyle(simple ? Qt::NoPen : Qt::SolidLine);
    }

    // As QTableView places them for rows and columns neither moved nor
    // hidden: below each row and right of each column, within the painted
    // part of the table.
    void paintGrid(const QRegion &region)
    {
        const QHeaderView *rows = verticalHeader();
        const QHeaderView *columns = horizontalHeader();
        if (rows->count() == 0 || columns->count() == 0)
            return;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor color =
            QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        const int right = columns->length() - columns->offset() - 1;
        const int bottom = rows->length() - rows->offset() - 1;
        QPainter painter(viewport());
        for (QRect area : region) {
            area.setBottom(std::min(area.bottom(), bottom));
            area.setRight(std::min(area.right(), right));
            const int firstRow = rows->visualIndexAt(area.top());
            int lastRow = rows->visualIndexAt(area.bottom());
            if (lastRow == -1)
                lastRow = rows->count() - 1;
            if (!area.isValid() || firstRow == -1 || firstRow > lastRow)
                continue;
            for (int row = firstRow; row <= lastRow; ++row)
                painter.fillRect(QRect(area.left(), rowViewportPosition(row) + rowHeight(row) - 1, area.width(), 1),
                                 color);
            const int firstColumn = std::max(columns->visualIndexAt(area.left()), 0);
            int lastColumn = columns->visualIndexAt(area.right());
            if (lastColumn == -1)
                lastColumn = columns->count() - 1;
            for (int column = firstColumn; column <= lastColumn; ++column)
                painter.fillRect(
                    QRect(columnViewportPosition(column) + columnWidth(column) - 1, area.top(), 1, area.height()),
                    color);
        }
    }

    enum class Pending { Nothing, AtTheEnds, Full };

    void needFullLayout() { m_pending = Pending::Full; }

    // The layout for rows that came at the end and went at the top; false
    // when it cannot keep the screen as it is (then the full layout runs).
    bool layoutAtTheEnds()
    {
        QHeaderView *rows = verticalHeader();
        const int height = rows->defaultSectionSize();
        if (rows->count() > 0 && rows->length() != rows->count() * height)
            return false; // rows of more than one height
        QScrollBar *bar = verticalScrollBar();
        if (m_goneRows > 0) {
            // The rows on screen moved up in the model by the rows that went:
            // the same offset less their height keeps them on screen as they
            // are, and the scroll bar's value goes with them.
            const int offset = rows->offset() - m_goneRows * height;
            const int value = verticalScrollMode() == ScrollPerItem ? bar->value() - m_goneRows : offset;
            if (offset < 0 || value < 0)
                return false; // rows on screen went
            rows->setOffset(offset);
            bar->setValue(value);
        }
        if (!rows->updatesEnabled())
            rows->setUpdatesEnabled(true);
        // With the new range the rows' offset follows the scroll bar's value
        // (the last row flush with the bottom, or the top row with the top):
        // what is on screen moves with it.
        const int offset = rows->offset();
        updateGeometries();
        if (rows->offset() != offset)
            viewport()->scroll(0, offset - rows->offset());
        if (m_newRows > 0 && model()) {
            const int first = model()->rowCount() - m_newRows;
            viewport()->update(QRect(0, rowViewportPosition(first), viewport()->width(), m_newRows * height));
        }
        return true;
    }

    Pending m_pending = Pending::Nothing;
    int m_newRows = 0;  // the last rows of the model, come since the last layout
    int m_goneRows = 0; // rows gone at the top since the last layout
    std::vector<QMetaObject::Connection> m_modelConnections;
};

} // namespace

LineMonitorWindow::LineMonitorWindow(LineRecordModel &model, QWidget *mainWindow)
    : ToolWindow(QStringLiteral("Line_Monitor"), mainWindow, QSize(900, 500))
    , m_model(model)
{
    setWindowTitle(tr("线路监视器"));
    m_counters = new QLabel(this);
    m_counters->setObjectName(QStringLiteral("Monitor_Counters"));
    // Repainted each poll tick: Chinese words and digits need no shaping.
    QFont plain;
    plain.setStyleStrategy(QFont::PreferNoShaping);
    m_counters->setFont(plain);
    auto *reset = new QPushButton(tr("清零"), this);
    reset->setObjectName(QStringLiteral("Monitor_Reset"));
    m_pause = new QPushButton(tr("暂停"), this);
    m_pause->setObjectName(QStringLiteral("Monitor_Pause"));
    m_pause->setCheckable(true);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("Monitor_Filter"));
    m_filter->addItems({tr("全部帧"), tr("请求"), tr("数据块应答"), tr("回送"), tr("残留数据"), tr("仅问题")});
    auto *save = new QPushButton(tr("另存为文本…"), this);
    save->setObjectName(QStringLiteral("Monitor_Save"));

    auto *proxy = new KindFilter(this);
    m_proxy = proxy;
    m_table = makeFrameTable(QStringLiteral("Monitor_Table"), this);
    // The table grows all the time: with its scroll bar there from the start,
    // the moment the rows first outgrow the window does not narrow the table
    // and lay out and repaint all of it.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *top = new QHBoxLayout;
    // Of its own fixed size (see updateCounters()); the rest of the row stays free.
    top->addWidget(m_counters);
    top->addStretch(1);
    top->addWidget(m_filter);
    top->addWidget(m_pause);
    top->addWidget(reset);
    top->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table);

    connect(reset, &QPushButton::clicked, &m_model, &LineRecordModel::reset);
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) { m_model.setPaused(paused); });
    connect(m_filter, qOverload<int>(&QComboBox::activated), this, [this, proxy](int f) {
        proxy->setFilter(f);
        if (isVisible()) {
            showFrames(true);
            if (m_follow)
                m_table->scrollToBottom();
        }
    });
    connect(save, &QPushButton::clicked, this, &LineMonitorWindow::save);
    // While the window is open the model announces its frames in batches,
    // when the line rests: the counters and the newest frames then cost the
    // window one update a poll tick, not one per frame.
    connect(&m_model, &LineRecordModel::countersChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    connect(m_table->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        QScrollBar *bar = m_table->verticalScrollBar();
        m_follow = bar->sliderPosition() >= bar->maximum();
    });
}

void LineMonitorWindow::refresh()
{
    updateCounters();
    if (m_follow)
        m_table->scrollToBottom();
}

QTableView *LineMonitorWindow::makeFrameTable(const QString &objectName, QWidget *parent)
{
    auto *table = new FrameTable(parent);
    table->setObjectName(objectName);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // Chinese from the tool's own CJK font, as elsewhere, not from whatever
    // font the system would fall back to (mapping a whole CJK collection).
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    // Hex, digits and short Chinese words need no shaping (no ligatures, no
    // kerning in a monospaced font): laying each new cell out costs half.
    mono.setStyleStrategy(QFont::PreferNoShaping);
    mono.setKerning(false);
    mono.setFamilies({QFontInfo(mono).family(), cjkfont::family()});
    table->setFont(mono);
    return table;
}

void LineMonitorWindow::fitFrameColumns(QTableView *table, const LineRecordModel &model)
{
    table->setColumnWidth(LineRecordModel::TimeColumn,
                          table->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00.000  ")));
    const QFontMetrics fm = table->fontMetrics();
    const auto headerWidth = [table, &model](int column) {
        return table->horizontalHeader()->fontMetrics().horizontalAdvance(
                   model.headerData(column, Qt::Horizontal).toString())
               + 16;
    };
    table->setColumnWidth(LineRecordModel::SinceRequestColumn, headerWidth(LineRecordModel::SinceRequestColumn));
    table->setColumnWidth(
        LineRecordModel::DirectionColumn,
        std::max(fm.horizontalAdvance(QStringLiteral("0000")) + 16, headerWidth(LineRecordModel::DirectionColumn)));
    table->setColumnWidth(LineRecordModel::LengthColumn, std::max(fm.horizontalAdvance(QStringLiteral("0000")) + 16,
                                                                  headerWidth(LineRecordModel::LengthColumn)));
    // Wide enough for the longest verdict in the chosen language.
    int verdictWidth = headerWidth(LineRecordModel::VerdictColumn);
    for (int v = int(frameverdict::Verdict::Good); v <= int(frameverdict::Verdict::EchoSilent); ++v) {
        LineRecordModel::Record r;
        r.verdict = frameverdict::Verdict(v);
        r.received = r.expected = 24;
        r.differsAt = 7;
        verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineRecordModel::verdictText(r)) + 16);
    }
    LineRecordModel::Record leftover;
    leftover.kind = LineRecordModel::Kind::Leftover;
    verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineRecordModel::verdictText(leftover)) + 16);
    LineRecordModel::Record write; // a request's column names it, the longest a register write
    write.bytes = QByteArray(RequestFrame::kSize, char(0xFF));
    write.bytes[1] = char(RequestFrame::kWriteRegister);
    verdictWidth = std::max(verdictWidth, fm.horizontalAdvance(LineRecordModel::verdictText(write)) + 16);
    table->setColumnWidth(LineRecordModel::VerdictColumn, verdictWidth);
}

void LineMonitorWindow::showEvent(QShowEvent *event)
{
    // The view sees the frames only while the window is open.
    m_model.setBatched(true);
    showFrames(true);
    fitFrameColumns(m_table, m_model);
    m_table->scrollToBottom();
    updateCounters();
    ToolWindow::showEvent(event);
}

void LineMonitorWindow::hideEvent(QHideEvent *event)
{
    showFrames(false);
    m_model.setBatched(false);
    ToolWindow::hideEvent(event);
}

void LineMonitorWindow::showFrames(bool shown)
{
    // All frames: the table shows the model itself. Through the filter each
    // batch would cost a copy of every row's place as the full ring moves on.
    QAbstractItemModel *shows = nullptr;
    if (shown)
        shows = m_filter->currentIndex() == AllFrames ? static_cast<QAbstractItemModel *>(&m_model) : m_proxy;
    if (shows == m_proxy)
        m_proxy->setSourceModel(&m_model);
    if (m_table->model() != shows) {
        // A new model comes with a new selection model; the old one is the table's to delete.
        QItemSelectionModel *selection = m_table->selectionModel();
        m_table->setModel(shows);
        delete selection;
    }
    if (shows != m_proxy)
        m_proxy->setSourceModel(nullptr);
}

void LineMonitorWindow::changeEvent(QEvent *event)
{
    ToolWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_counterDigits = 0; // the label's size anew
        updateCounters();
    }
}

QString LineMonitorWindow::countersText(qint64 requests, qint64 good, qint64 bad, qint64 silent)
{
    return tr("请求 %1　良好 %2　错误 %3　无应答 %4").arg(requests).arg(good).arg(bad).arg(silent);
}

void LineMonitorWindow::updateCounters()
{
    const LineRecordModel::Counters c = m_model.counters();
    // The label has a fixed size, room for counts of so many digits: a change
    // of the counters then repaints the label alone and does not lay out the
    // window's top row again. It grows when a count outgrows it.
    const int digits = std::max(7, int(QString::number(std::max({c.requests, c.good, c.bad, c.silent})).size()));
    if (digits != m_counterDigits) {
        m_counterDigits = digits;
        const qint64 widest = QString(digits, QLatin1Char('8')).toLongLong();
        m_counters->setText(countersText(widest, widest, widest, widest));
        m_counters->setFixedSize(m_counters->sizeHint());
    }
    m_counters->setText(countersText(c.requests, c.good, c.bad, c.silent));
}

bool LineMonitorWindow::saveTo(const QString &path)
{
    QSaveFile file(path);
    const auto failed = [this, &file, &path](QString reason) {
        file.cancelWriting();
        Messages::show(this, "MonitorSaveFail", QMessageBox::Warning, tr("线路监视器"),
                       tr("帧记录没有保存：\n%1\n\n原因：%2\n\n监视器中的帧仍在，可以换一个位置再保存。")
                           .arg(QDir::toNativeSeparators(path), reason),
                       QMessageBox::Ok);
        return false;
    };
    // A symlink under the chosen name (planted in the session folder, say)
    // is not written through.
    if (safefile::isLink(path))
        return failed(tr("这个名字是一个符号链接。"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return failed(file.errorString());
    m_model.flush(); // the frames not announced yet too
    QByteArray text = LineRecordModel::headerText().toUtf8() + '\n';
    const bool filtered = m_table->model() == m_proxy;
    const int rows = filtered ? m_proxy->rowCount() : m_model.rowCount();
    for (int i = 0; i < rows; ++i) {
        const int row = filtered ? m_proxy->mapToSource(m_proxy->index(i, 0)).row() : i;
        text += m_model.rowText(row).toUtf8() + '\n';
    }
    // commit() alone does not notice a write that fails while it flushes its
    // buffer (a full disk, a file size limit) and would put a cut file in
    // place: flush first, and give the file up on any failure.
    if (file.write(text) != text.size() || !file.flush())
        return failed(tr("磁盘已满，或文件不能再变大。"));
    if (!file.commit())
        return failed(file.errorString());
    return true;
}

void LineMonitorWindow::save()
{
    QFileDialog dialog(this, tr("另存为文本"));
    dialog.setObjectName(QStringLiteral("Monitor_Save_Dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("文本文件 (*.txt)"), tr("所有文件 (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveTo(dialog.selectedFiles().first());
}
