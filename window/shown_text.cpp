#include "shown_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <unordered_map>
#include <unordered_set>

namespace tapsola {

namespace {

// Shorter texts are laid out whole: a cut would save nothing.
constexpr qsizetype shortText = 256;

// Characters that may make the text before them run right to left, or change the direction of the line.
bool mayReorder(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI: return true;
    default: return false;
    }
}

bool breaksLine(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The longest prefix whose characters all lie left to right on the first line, each at a place that no
// character after the prefix can move: up to the first character that may reorder, provided a left-to-right
// letter comes first (the first strong letter sets the line's direction). 0 when the text has a line
// break, because a second line may show in part below the first.
qsizetype cutLimit(QStringView text)
{
    bool leftToRightSeen = false;
    qsizetype limit = text.size();
    for (qsizetype k = 0; k < text.size(); ++k) {
        char32_t c = text[k].unicode();
        if (QChar::isHighSurrogate(c) && k + 1 < text.size() && text[k + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[k], text[k + 1]);
        if (breaksLine(c))
            return 0;
        if (limit == text.size() && mayReorder(c))
            limit = leftToRightSeen ? k : 0;
        leftToRightSeen = leftToRightSeen || QChar::direction(c) == QChar::DirL;
        if (c > 0xFFFF)
            ++k;
    }
    return limit;
}

// The first grapheme boundary at or after `from`, or -1 if none is found near it. Found in a window of
// the text from its start, which gives the same boundaries as the whole text wherever the character after
// the boundary lies inside the window.
qsizetype graphemeBoundary(QStringView text, qsizetype from)
{
    const QStringView window = text.first(std::min(text.size(), from + 64));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(from);
    const qsizetype at = finder.isAtBoundary() ? from : finder.toNextBoundary();
    return at >= 0 && at < window.size() ? at : -1;
}

// Calls f(code point) for each character of the text, surrogate pairs as one.
template <typename F>
void forEachCodePoint(QStringView text, F&& f)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        char32_t c = text[k].unicode();
        if (QChar::isHighSurrogate(c) && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[k], text[k + 1]);
            ++k;
        }
        f(c);
    }
}

// Whether the characters after `cut` are drawn only in fonts that the characters before it use already. The
// line's height and baseline come from every font in it, so one character far out that falls back to another
// font (a Hebrew letter where the label's face has none) can move every visible glyph.
bool tailKeepsLineFonts(QStringView text, qsizetype cut, const QRawFont& face)
{
    std::unordered_set<char32_t> before;
    bool faceUsed = false;
    forEachCodePoint(text.first(cut), [&](char32_t c) {
        if (before.insert(c).second)
            faceUsed = faceUsed || face.supportsCharacter(c);
    });
    std::unordered_map<char32_t, bool> inFace;
    bool keeps = true;
    forEachCodePoint(text.sliced(cut), [&](char32_t c) {
        if (!keeps || before.contains(c))
            return;
        auto [at, fresh] = inFace.try_emplace(c, false);
        if (fresh)
            at->second = faceUsed && face.supportsCharacter(c);
        keeps = at->second;
    });
    return keeps;
}

} // namespace

QString shownText(const QLabel& label, const QString& text)
{
    if (label.wordWrap() || label.textFormat() != Qt::PlainText || label.layoutDirection() != Qt::LeftToRight ||
        !(label.alignment() & Qt::AlignLeft))
        return text;
    return shownText(text, label.font(), label.contentsRect().width());
}

QString shownText(const QString& text, const QFont& font, int width)
{
    if (text.size() <= shortText)
        return text;
    const qsizetype limit = cutLimit(text);
    const QFontMetrics metrics(font);
    // Past the right edge by the line's width again and several lines' height: no glyph starting there
    // reaches back into the line, however far it overhangs.
    const int reach = 2 * width + 8 * metrics.height();
    for (qsizetype length = shortText; length < limit; length *= 2) {
        const qsizetype cut = graphemeBoundary(text, length);
        if (cut > limit)
            break;
        if (cut > 0 && metrics.horizontalAdvance(text.first(cut)) >= reach)
            return tailKeepsLineFonts(text, cut, QRawFont::fromFont(font)) ? text.first(cut) : text;
    }
    return text;
}

} // namespace tapsola
