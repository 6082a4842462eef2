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
// an arrangement puts it, the lines between the cells in the lines' colour. One widget, not a label per cell
// as in the window: on a projector a cell is ten times the window's, and a spin frame then repaints its two
// slots with one painter and no sibling widgets to clip against. Each cell's text is drawn once into a
// picture of its own when it changes, and a spin frame only copies the pictures: a projector's letters are
// larger than the toolkit keeps ready-made, and drawing them from their outlines at every frame would cost
// several times the operator's window.
class AudienceBoard : public QWidget {
public:
    explicit AudienceBoard(QWidget* parent);

    // Places the board where `a` puts it in the parent, the slots 0..a.count-1 in their cells, and shows
    // the model whole.
    void arrange(const arrangement::Arrangement& a, const WindowModel& m);
    // One change of a slot label, which the model already holds. A colour waits for showColours(): a slot
    // lit and put out again between two frames is not painted at all.
    void apply(const Change& change, const WindowModel& m);
    // Repaints the slots whose colour differs from the one painted.
    void showColours();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Face {
        QRect rect;
        bool visible = false;
        Colour painted = Colour::ButtonFace; // the colour painted, or to be painted by the next paint
        Colour back = Colour::ButtonFace;    // the model's
        QString text;
        // The text's letters on a transparent ground, cut to the pixels they touch, at `inkAt` in the board;
        // made for `inkRatio` device pixels per pixel, and drawn again at the next paint for another (0 when
        // the text or the cell changed; another ratio when the window moved to another screen).
        QPixmap ink;
        QPoint inkAt;
        qreal inkRatio = 0;
    };

    QFont inPixels(QFont font) const;
    Face& face(ControlRef r);
    void setCaption(ControlRef r, const WindowModel& m);
    void drawInk(Face& f, Control control) const;
    void paintFace(QPainter& painter, Face& f, Control control) const;

    int count_ = 0; // slots in use; the rest are not painted
    QRect emptyEnd_;
    std::array<Face, slotCount> numbers_;
    std::array<Face, slotCount> names_;
    std::vector<int> slotsToShow_;               // slots whose colour may differ from the one painted
    std::array<bool, slotCount> toShow_{};       // in slotsToShow_
    QFont numberFont_;
    QFont nameFont_;
    QColor numberText_;
    QColor nameText_;
    QColor lines_;
    QColor around_;
    std::array<QColor, 3> backs_; // by Colour
};

} // namespace tapsola
