#pragma once

#include "arrangement.h"
#include "audience_board.h"
#include "session.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace tapsola {

// The room's view of the draw, for a projector: the board of the current draw filling the window, the
// numbers in use in the window's order with their committed names and colours, and nothing of the
// operator's controls; in Setup, the window's title, large. Takes no clicks, is kept from assistive
// technology (the operator's window tells everything), and never takes the focus by being shown.
class AudienceWindow : public QWidget, public View {
    Q_OBJECT

public:
    // Hidden, showing `session`'s model as it stands; what changes after comes through mirror().
    explicit AudienceWindow(Session& session);
    ~AudienceWindow() override;

    void mirror(const WindowModel& m, const Changes& changes, const Operation& op) override;
    void showBatch() override { board_->showColours(); }

    // F11 and Escape in this window: full screen, or back.
    void setFullScreen(bool on);
    // Black, the room's picture hidden, or the picture again; a new window shows the picture.
    void setBlank(bool on);
    bool isBlank() const;

signals:
    // The window was closed, by its own close button or key, or by the program.
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lays the window out again for its size and what the model shows, and shows the model whole.
    void layOut(const WindowModel& m);

    Session& session_;
    QLabel* title_;
    AudienceBoard* board_;
    QWidget* blank_; // over everything else, while shown
    // The pointer over the room's picture hides once it has kept still this long; runs only while the pointer
    // is over the window and shown.
    QTimer* stillness_;
    // The arrangement of the board as shown; its count is 0 while the title is shown.
    arrangement::Arrangement arranged_;
};

} // namespace tapsola
