#pragma once

#include "arrangement.h"
#include "window_model.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>
#include <vector>

namespace tapsola {

// The room's board: the numbers in use and their committed names, each cell painted by this one widget where
// an arrangement puts it, the lines between the cells in the lines' colour, the count of numbers taken above
// them and the window's ground around. One widget, not a label per cell as in the window: on a projector a
// cell is ten times the window's, and a spin frame then repaints its two slots with one painter and no
// sibling widgets to clip against. Each cell's text is drawn once into a picture of its own when it changes,
// and a spin frame only copies the pictures: a projector's letters are larger than the toolkit keeps
// ready-made, and drawing them from their outlines at every frame would cost several times the operator's
// window.
class AudienceBoard : public QWidget {
public:
    explicit AudienceBoard(QWidget* parent);

    // A name as the room sees it in a cell `room` pixels wide: whole at the row's letters `full` where it
    // fits; else whole at the largest size that fits, down to `smallest` pixels; else at that size, cut
    // where it fits with "…" after it.
    struct Fitted {
        QString text;
        QFont font;
    };
    static Fitted fitName(const QString& name, QFont full, int room, double smallest);
    // The board's letters for an arrangement, a number's and a name's at the row's size, and the count's.
    static QFont letters(double pixels);
    // "Varattu: 12 / 25".
    static QString countText(int taken, int players);
    // Where the text of a cell is drawn in `font`: its baseline's left end, a number to the cell's right
    // edge and a name from its left, each `padding` away from it, the line of text centred in the cell's
    // height.
    static QPointF baseline(const QRect& cell, const QFont& font, const QString& text, bool number, int padding);
    // How thick the frame of the drawn number is, and the calmer one of the name last confirmed.
    static int spotlightWidth(const arrangement::Arrangement& a);
    static int confirmedWidth(const arrangement::Arrangement& a);

    // Fills the parent with the board where `a` puts it, the slots 0..a.count-1 in their cells, and shows
    // the model whole.
    void arrange(const arrangement::Arrangement& a, const WindowModel& m);
    // One change of a slot label, which the model already holds. A colour waits for showColours(): a slot
    // lit and put out again between two frames is not painted at all.
    void apply(const Change& change, const WindowModel& m);
    // After an operation's changes: the count of numbers taken and the marks as the model now has them. The
    // drawn number is marked while it waits for its name; a name that an operation commits alone is marked
    // until the next spin starts or another number is drawn, or the name goes.
    void showMarks(const WindowModel& m);
    // Repaints the slots whose colour differs from the one painted.
    void showColours();

    // For the tests: the slot marked as drawn and the one marked as confirmed, -1 for none, and the count's text.
    int spotlit() const { return spot_; }
    int confirmed() const { return confirmed_; }
    QString shownCount() const { return count_.text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Face {
        QRect rect;
        bool visible = false;
        Colour painted = Colour::ButtonFace; // the colour painted, or to be painted by the next paint
        Colour back = Colour::ButtonFace;    // the model's
        QString text;
        QFont font;
        // The text's letters on a transparent ground, cut to the pixels they touch, at `inkAt` in the board;
        // made for `inkRatio` device pixels per pixel, and drawn again at the next paint for another (0 when
        // the text or the cell changed; another ratio when the window moved to another screen).
        QPixmap ink;
        QPoint inkAt;
        qreal inkRatio = 0;
    };

    Face& face(ControlRef r);
    void setCaption(ControlRef r, const WindowModel& m);
    void drawInk(Face& f, const QColor& colour, bool number) const;
    void paintFace(QPainter& painter, Face& f) const;
    void paintInk(QPainter& painter, Face& f, bool number) const;
    QRect slotRect(int i) const;
    void paintFrame(QPainter& painter, const QRect& around, int width, const QColor& colour) const;

    arrangement::Arrangement arranged_;
    int slots_ = 0; // slots in use; the rest are not painted
    QRect board_;
    QRect emptyEnd_;
    int padding_ = 1;
    std::array<Face, slotCount> numbers_;
    std::array<Face, slotCount> names_;
    Face count_;
    int taken_ = -1; // the count shown, -1 before any
    std::vector<int> slotsToShow_;               // slots whose colour may differ from the one painted
    std::array<bool, slotCount> toShow_{};       // in slotsToShow_
    // The marks: the drawn number's slot and the name last confirmed, -1 for none; the names that the
    // operation being handed over committed, and the last of them.
    int spot_ = -1;
    int confirmed_ = -1;
    int namesCommitted_ = 0;
    int lastCommitted_ = -1;
    QFont numberFont_;
    QFont nameFont_;
    double smallest_ = 1;
    QColor numberText_;
    QColor nameText_;
    QColor countColour_;
    QColor lines_;
    QColor around_;
    QColor spotColour_;
    QColor confirmedColour_;
    std::array<QColor, 3> backs_; // by Colour
};

} // namespace tapsola
