#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <vector>

class QPainter;
class QRect;
class QStyle;
class QStyleOptionViewItem;
class QWidget;

// Draws the text of a plain table cell as the item delegate draws it: in the view's font and text
// colour, inside the focus margins, left-aligned and centred vertically, cut short with "…" when it
// does not fit. The delegate lays each text out three times over (four when cut short); here the glyph of each printable
// ASCII character, its advance, and its advance before each other such character are looked up once
// per font, so a text of those characters (every number a log holds) goes to the painter as glyphs
// in their places without being laid out. Any other text is left to the delegate.
class CellText {
public:
    // Takes the view's font, colours and margins as they are for this paint.
    void prepare(const QStyleOptionViewItem &option, const QStyle *style, const QWidget *widget);
    const QFont &font() const { return font_; }
    const QColor &colour() const { return colour_; }
    // Draws text in a cell, the painter's font and pen being font() and colour(); false, drawing
    // nothing, for a text of other characters.
    bool draw(QPainter &painter, const QRect &cell, const QString &text);

private:
    // Printable ASCII, then the ellipsis.
    static constexpr int FirstChar = 0x20;
    static constexpr int LastChar = 0x7e;
    static constexpr int Ellipsis = LastChar - FirstChar + 1;
    static constexpr int Slots = Ellipsis + 1;

    struct Glyph {
        quint32 index = 0;
        qreal advance = 0; // alone, or before the other character of a pair
        bool looked = false;
        bool plain = false; // one glyph of the font itself, on the baseline
    };

    static int slotOf(QChar c);
    static QChar charOf(int slot);
    const Glyph &glyph(int slot);
    const Glyph &pair(int first, int second);
    // How the font lays out one or two characters: their glyphs must be those of the characters
    // alone (wanted, when given), on one baseline, from the font itself.
    Glyph lookUp(const QString &chars, const std::vector<quint32> &wanted = {});
    // The glyphs of text and their places into glyphs_ and places_, and the text's width; false
    // when a character is not among those looked up.
    bool place(const QString &text, qreal &width);
    // Cuts the placed text short to fit width as the text engine does: the longest start that ends
    // before the width less the ellipsis, then the ellipsis; nothing where not even that fits.
    // False for a text of one character or where the ellipsis is not among the glyphs looked up.
    bool shorten(qreal width);

    QFont font_;
    bool prepared_ = false;
    QRawFont rawFont_;
    qreal ascent_ = 0;
    int lineHeight_ = 0;
    int margin_ = 0;
    QColor colour_;
    std::vector<Glyph> glyphs_;
    std::vector<Glyph> pairs_;
    std::vector<quint32> indexes_;
    std::vector<QPointF> places_;
    std::vector<int> slots_;
    QGlyphRun run_;
};
