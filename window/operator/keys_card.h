#pragma once

#include "placement.h"

#include <QElapsedTimer>
#include <QFrame>

#include <vector>

class QGridLayout;
class QLabel;

namespace tapsola {

// F1's card of every key the operator's window answers to (keys.h), over that window in its own look: its
// back colour, its labels' fonts and colours at the view's placement. While shown it takes the next key
// press or click in the window, which closes it and does nothing else; everything else goes on under it
// (the session's timers, the name box's text and focus). It never takes the focus, and it is the operator's
// window's child alone, so the audience view never shows it.
class KeysCard : public QFrame {
    Q_OBJECT

public:
    // Hidden and empty on `window`, above every widget built before it.
    explicit KeysCard(QWidget& window);
    ~KeysCard() override;

    // Its texts, once the window knows it: Qt may ask for its accessible interface at the first of them.
    void build();

    void open();
    void dismiss();
    // Fonts, margins and the border at `p`, centred over the design.
    void place(const Placement& p);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(bool on);

    QWidget& window_;
    QGridLayout* grid_;
    struct Text {
        QLabel* label;
        layout::FontDesign font;
    };
    std::vector<Text> texts_;
    // A click that closed the card goes nowhere else: neither its release nor its context menu, nor the
    // second click of a double click.
    enum class Click { None, Pressed, Released };
    Click spentClick_ = Click::None;
    QElapsedTimer spentAt_;
    bool watching_ = false;
};

} // namespace tapsola
