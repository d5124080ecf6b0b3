/*
 * A fast path for drawing table cell text made only of printable ASCII and the ellipsis. It uses
 * glyph indexes and advances looked up once per font. prepare must run on every paint before draw:
 * it refreshes the colour and margin each time and rebuilds the caches only when the font changes.
 * draw calls place to position the glyphs from cached single and pair advances, calls shorten when
 * the text is too wide, and hands the painter one glyph run. A false result from any step leaves
 * the text to the delegate.
 */
#include "gui/CellText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

void CellText::prepare(const QStyleOptionViewItem &option, const QStyle *style, const QWidget *widget)
{
    // The colour group follows the option: Disabled, Inactive for an enabled item in an inactive
    // window, else Normal.
    QPalette::ColorGroup group = option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !option.state.testFlag(QStyle::State_Active))
        group = QPalette::Inactive;
    colour_ = option.palette.color(group, QPalette::Text);
    margin_ = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The lookups depend only on the font, so an unchanged font keeps them.
    if (prepared_ && option.font == font_)
        return;
    prepared_ = true;
    font_ = option.font;
    const QFontMetricsF metrics(font_);
    ascent_ = metrics.ascent();
    lineHeight_ = qRound(metrics.ascent() + metrics.descent());
    rawFont_ = QRawFont::fromFont(font_);
    // One lazily filled entry per character slot, and one per ordered pair at first*Slots+second.
    // A fresh Glyph has looked false.
    glyphs_.assign(Slots, Glyph());
    pairs_.assign(std::size_t(Slots) * Slots, Glyph());
}

int CellText::slotOf(QChar c)
{
    // Characters 0x20 to 0x7e map to slots 0 to 94, the ellipsis maps to 95, and anything else
    // gives -1.
    if (c.unicode() >= FirstChar && c.unicode() <= LastChar)
        return c.unicode() - FirstChar;
    return c.unicode() == 0x2026 ? Ellipsis : -1;
}

QChar CellText::charOf(int slot)
{
    return slot == Ellipsis ? QChar(0x2026) : QChar(char16_t(FirstChar + slot));
}

// The result is marked looked even when rejected, so a failing layout is not tried again. It stays
// non-plain when the layout gives more than one run or falls back to another font. The same holds
// when the glyph count differs from the character count, when the glyphs differ from the single
// ones asked for, or when they leave the baseline. A pair's advance is the distance from the first
// glyph to the second, so it includes kerning.
CellText::Glyph CellText::lookUp(const QString &chars, const std::vector<quint32> &wanted)
{
    QTextLayout layout(chars, font_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    Glyph found;
    found.looked = true;
    if (runs.size() != 1 || runs.first().rawFont() != rawFont_)
        return found;
    const QList<quint32> indexes = runs.first().glyphIndexes();
    const QList<QPointF> places = runs.first().positions();
    if (indexes.size() != chars.size() || places.size() != chars.size())
        return found;
    for (qsizetype i = 0; i < indexes.size(); ++i)
        if ((!wanted.empty() && indexes[i] != wanted[std::size_t(i)]) || places[i].y() != places.first().y())
            return found;
    found.index = indexes.first();
    // A single character's advance is its laid-out width; a pair's is taken from the positions.
    found.advance = chars.size() == 1 ? layout.lineAt(0).naturalTextWidth() : places[1].x() - places[0].x();
    found.plain = true;
    return found;
}

const CellText::Glyph &CellText::glyph(int slot)
{
    Glyph &g = glyphs_[std::size_t(slot)];
    if (!g.looked)
        g = lookUp(QString(charOf(slot)));
    return g;
}

const CellText::Glyph &CellText::pair(int first, int second)
{
    Glyph &p = pairs_[std::size_t(first) * Slots + std::size_t(second)];
    if (!p.looked) {
        const Glyph &a = glyph(first), &b = glyph(second);
        // When either character is non-plain, the pair is marked looked and non-plain without a
        // layout.
        p = a.plain && b.plain ? lookUp(QString(charOf(first)) + charOf(second), {a.index, b.index}) : Glyph{0, 0, true, false};
    }
    return p;
}

// Each glyph starts where the previous one started plus that pair's advance, and the last glyph
// adds its own advance. For "12", the width is pair('1','2').advance plus glyph('2').advance. On
// false, the vectors are left half filled, but draw then draws nothing.
bool CellText::place(const QString &text, qreal &width)
{
    indexes_.clear();
    places_.clear();
    slots_.clear();
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int slot = slotOf(text[i]);
        if (slot < 0 || !glyph(slot).plain)
            return false;
        // slots_ keeps the characters so shorten can look up the pair of the last kept one with
        // the ellipsis.
        slots_.push_back(slot);
        indexes_.push_back(glyph(slot).index);
        places_.emplace_back(x, 0);
        if (i + 1 == text.size()) {
            x += glyph(slot).advance;
            break;
        }
        const int next = slotOf(text[i + 1]);
        if (next < 0 || !pair(slot, next).plain)
            return false;
        x += pair(slot, next).advance;
    }
    width = x;
    return true;
}

// A glyph is kept while the next glyph starts before the width less the ellipsis advance. The
// ellipsis goes at the last kept glyph's start plus their pair advance. For example, with starts
// 0, 7, 14, 21, a width of 20 and an ellipsis of 8, the available width is 12. Only the first
// glyph is kept, followed by the ellipsis. A negative available width leaves an empty run.
bool CellText::shorten(qreal width)
{
    const std::size_t count = indexes_.size();
    if (count < 2 || !glyph(Ellipsis).plain)
        return false;
    const qreal available = width - glyph(Ellipsis).advance;
    std::size_t kept = 0;
    if (available >= 0)
        while (kept + 1 < count && places_[kept + 1].x() < available)
            ++kept;
    qreal x = 0;
    if (kept > 0) {
        const Glyph &last = pair(slots_[kept - 1], Ellipsis);
        if (!last.plain)
            return false;
        x = places_[kept - 1].x() + last.advance;
    }
    indexes_.resize(kept);
    places_.resize(kept);
    if (available >= 0) {
        indexes_.push_back(glyph(Ellipsis).index);
        places_.emplace_back(x, 0);
    }
    return true;
}

bool CellText::draw(QPainter &painter, const QRect &cell, const QString &text)
{
    if (text.isEmpty())
        return true;
    // The text area is inset by the focus margin on both sides and keeps the cell's full height.
    const QRect area = cell.adjusted(margin_, 0, -margin_, 0);
    qreal width = 0;
    // A line taller than the cell is cut to it by the delegate.
    if (lineHeight_ > cell.height() || !place(text, width))
        return false;
    if (width > area.width() && !shorten(area.width()))
        return false;
    run_.setRawFont(rawFont_);
    // The run points at indexes_ and places_ instead of copying them, so they must stay unchanged
    // until the run is drawn.
    run_.setRawData(indexes_.data(), places_.data(), int(indexes_.size()));
    // The baseline sits half a line above the cell's centre plus the ascent, using integer halves
    // of the heights.
    painter.drawGlyphRun(QPointF(area.left(), area.top() + area.height() / 2 - lineHeight_ / 2 + ascent_), run_);
    return true;
}
