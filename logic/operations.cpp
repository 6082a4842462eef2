/*
 * Turns clicks and timer ticks into changes of one WindowModel, which holds the state these
 * functions share. click and tick pick the handler. A round runs from the Setup screen through
 * Cmdcont to the board, where Cmdstart lets Tmr2 light random free slots until Cmdstop arms Tmr3;
 * Tmr3 opens the name box and Cmdok commits the slot. Clicking a slot takes a side path through a
 * yes/no prompt and joins the same route at Tmr3, or frees a taken slot. reservedCount has to
 * match the non-zero entries of reserved, because it decides whether another spin may start.
 */
#include "operations.h"

#include "layout.h"

#include <cmath>
#include <utility>

namespace tapsola {

namespace {

// Indexed by the member number of Cmdmaara: member 2 sets 75 players.
constexpr std::int16_t presets[presetCount] = {25, 50, 75, 100};
constexpr std::int16_t minPlayers = 2;
// Loops up to playerCount index the slot arrays, so the count may never pass slotCount.
constexpr std::int16_t maxPlayers = slotCount;


void show(WindowModel& m, Control c) { m.controls.setVisible({c}, true); }
void hide(WindowModel& m, Control c) { m.controls.setVisible({c}, false); }
// A timer runs while its Enabled property is true; timerOn reads the same property.
void switchOn(WindowModel& m, Control timer) { m.controls.setEnabled({timer}, true); }
void switchOff(WindowModel& m, Control timer) { m.controls.setEnabled({timer}, false); }

// Only ever shows the button, never hides it. With 25 of 25 taken it stays hidden, which keeps
// onTmr2Tick from searching forever for a free slot.
void showStartIfSlotFree(WindowModel& m)
{
    if (m.reservedCount < m.playerCount)
        show(m, Control::Cmdstart);
}

// Must run before the caller changes anything, since it copies the names from the captions as they
// are now. Colours are not saved; undoLast derives them from reserved.
SavedBoard savedBoard(const WindowModel& m, Control undoes)
{
    SavedBoard board{undoes, m.playerCount, m.reservedCount, m.reserved, {}};
    for (int i = 0; i < slotCount; ++i)
        board.names[static_cast<std::size_t>(i)] = m.controls.caption(Lblnimi(i));
    return board;
}

// i must be 0 to 99, as it indexes reserved unchecked. The board stays frozen and Cmdstart hidden
// until the prompt is answered, so neither a second slot click nor a spin can replace clickedSlot
// meanwhile.
void slotClick(WindowModel& m, std::int16_t i)
{
    m.undoable.reset();
    freezeBoard(m);
    m.clickedSlot = i;
    // Only the number cell turns yellow here; the answer to the prompt repaints both cells through
    // paintSlot or, after Cmdyes, Cmdok does.
    m.controls.setBackColor(Lblnro(m.clickedSlot), Colour::Yellow);
    hide(m, Control::Cmdstart);
    if (m.reserved[m.clickedSlot] == 0) {
        show(m, Control::Lblsyota);
        show(m, Control::Cmdyes);
        show(m, Control::Cmdno);
    } else {
        show(m, Control::Lblpoista);
        show(m, Control::Cmdyes2);
        show(m, Control::Cmdno2);
    }
}

} // namespace

// Changes Enabled only, so the slots keep their colours and names while acceptsClick refuses them.
// Slots from playerCount up are already disabled and need no care here.
void freezeBoard(WindowModel& m)
{
    for (int i = 0; i < m.playerCount; ++i) {
        m.controls.setEnabled(Lblnro(i), false);
        m.controls.setEnabled(Lblnimi(i), false);
    }
}

void openBoard(WindowModel& m)
{
    for (int i = 0; i < m.playerCount; ++i) {
        m.controls.setEnabled(Lblnro(i), true);
        m.controls.setEnabled(Lblnimi(i), true);
    }
}

void paintSlot(WindowModel& m, int i, Colour c)
{
    m.controls.setBackColor(Lblnro(i), c);
    m.controls.setBackColor(Lblnimi(i), c);
}

void showCount(WindowModel& m)
{
    m.controls.setCaption({Control::Lblpelaajat2}, " " + std::to_string(m.playerCount));
}

void onFrmtapsolaLoad(WindowModel& m)
{
    for (int i = 0; i < slotCount; ++i) {
        m.controls.setEnabled(Lblnro(i), false);
        m.controls.setEnabled(Lblnimi(i), false);
    }
    // The count text keeps " 25" from the layout.
    m.playerCount = 25;
}

void onCmdlessClick(WindowModel& m)
{
    if (m.playerCount > minPlayers) {
        --m.playerCount;
        showCount(m);
    }
}

void onCmdmoreClick(WindowModel& m)
{
    if (m.playerCount < maxPlayers) {
        ++m.playerCount;
        showCount(m);
    }
}

void onCmdmaaraClick(WindowModel& m, std::int16_t k)
{
    // k is tested before it indexes presets; a number outside 0 to 3 leaves the count as it was.
    if (k < 0 || k >= presetCount)
        return;
    m.playerCount = presets[k];
    showCount(m);
}

void onCmdcontClick(WindowModel& m)
{
    m.undoable.reset();
    hide(m, Control::Cmdcont);
    show(m, Control::Lblalusta);
    // Hides all 100 slots first, since Setup shows the full board; the next loop brings back those
    // in play. With 30 players, indices 0 to 29 return.
    for (int i = 0; i < slotCount; ++i) {
        m.controls.setVisible(Lblnro(i), false);
        m.controls.setVisible(Lblnimi(i), false);
    }
    for (int i = 0; i < m.playerCount; ++i) {
        m.controls.setEnabled(Lblnro(i), true);
        m.controls.setEnabled(Lblnimi(i), true);
        m.controls.setVisible(Lblnro(i), true);
        m.controls.setVisible(Lblnimi(i), true);
    }
    for (int k = 0; k < presetCount; ++k)
        m.controls.setVisible(Cmdmaara(k), false);
    for (Control c : {Control::Cmdless, Control::Cmdmore, Control::Lblpelaajat1, Control::Lblpelaajat2})
        hide(m, c);
    show(m, Control::Cmdstart);
}

void onLblalustaClick(WindowModel& m)
{
    // Saved first, because the loop below wipes the names and reservations that an undo needs.
    m.undoable = savedBoard(m, Control::Lblalusta);
    switchOff(m, Control::Tmr2);
    // A placement armed by a stop or an accepted prompt less than one Tmr3 interval ago must not
    // open the name box over the Setup screen.
    switchOff(m, Control::Tmr3);
    for (Control c : {Control::Lblalusta, Control::Cmdstart, Control::Cmdstop, Control::Txtnimi, Control::Cmdok,
                      Control::Lblpoista, Control::Lblsyota, Control::Cmdyes, Control::Cmdyes2, Control::Cmdno,
                      Control::Cmdno2})
        hide(m, c);
    // Covers all 100 slots whatever the player count, so nothing is left behind if a larger count
    // is chosen next. playerCount itself is kept.
    for (int i = 0; i < slotCount; ++i) {
        m.controls.setBackColor(Lblnro(i), Colour::ButtonFace);
        m.controls.setEnabled(Lblnro(i), false);
        m.controls.setVisible(Lblnro(i), true);
        m.controls.setCaption(Lblnimi(i), "");
        m.controls.setBackColor(Lblnimi(i), Colour::ButtonFace);
        m.controls.setEnabled(Lblnimi(i), false);
        m.controls.setVisible(Lblnimi(i), true);
        m.reserved[i] = 0;
    }
    for (Control c : {Control::Lblpelaajat1, Control::Lblpelaajat2, Control::Cmdless, Control::Cmdmore})
        show(m, c);
    for (int k = 0; k < presetCount; ++k)
        m.controls.setVisible(Cmdmaara(k), true);
    show(m, Control::Cmdcont);
    m.reservedCount = 0;
}

void onTmr1Tick(WindowModel& m)
{
    // Taken and thrown away: this steady consumption makes the values a draw receives depend on time.
    static_cast<void>(m.random.next());
}

void onCmdstartClick(WindowModel& m)
{
    m.undoable.reset();
    hide(m, Control::Cmdstart);
    freezeBoard(m);
    switchOn(m, Control::Tmr2);
    show(m, Control::Cmdstop);
    // litSlot still names the last slot of the previous spin, which may be taken and red by now.
    // Clearing hasLit keeps the first tick from painting it as free, and makes onCmdstopClick wait
    // for that tick.
    m.hasLit = 0;
}

void onTmr2Tick(WindowModel& m)
{
    // Rejection draw: ends because Cmdstart, which starts a spin, is offered only while a slot in play is free.
    do {
        // For example, r = 0.5 with 25 players gives 12.5, hence index 12, the slot numbered 13.
        const float r = m.random.next();
        // In double the product of a 24-bit r and a count up to 100 is exact, so it stays below playerCount.
        m.targetSlot = static_cast<std::int16_t>(std::floor(static_cast<double>(r) * m.playerCount));
    } while (m.reserved[m.targetSlot] != 0);
    // The old slot is cleared before the new one is lit: if the draw hits the same slot twice, the
    // reverse order would leave it unlit. ButtonFace is right for the old slot because a spin
    // lights free slots only.
    if (m.hasLit == 1)
        paintSlot(m, m.litSlot, Colour::ButtonFace);
    paintSlot(m, m.targetSlot, Colour::Yellow);
    m.litSlot = m.targetSlot;
    m.hasLit = 1;
}

void onCmdstopClick(WindowModel& m)
{
    // Before the first spin tick no slot is drawn and targetSlot may name a taken slot: ignore the
    // click; the next tick, one 2 ms interval away, lights a free slot.
    if (m.hasLit == 0)
        return;
    hide(m, Control::Cmdstop);
    // Stopping Tmr2 fixes targetSlot, which onTmr3Tick and onCmdokClick read later.
    switchOff(m, Control::Tmr2);
    switchOn(m, Control::Tmr3);
}

void onTmr3Tick(WindowModel& m)
{
    // Makes Tmr3 fire once; left on, it would put the prompt text back over a name being typed.
    switchOff(m, Control::Tmr3);
    namespace board = layout::board;
    // Columns are filled top to bottom. Slot index 57 is column 2, row 7: Txtnimi goes to left 600
    // + 2 * 4200 = 9000, Cmdok to 12240, and both to top 7 * 240 + 720 = 2400.
    const int column = m.targetSlot / board::rows; // targetSlot 0..99
    m.controls.setLeft({Control::Txtnimi}, static_cast<std::int16_t>(board::nameLeft + column * board::columnPitch));
    m.controls.setLeft({Control::Cmdok}, static_cast<std::int16_t>(board::okLefts[static_cast<std::size_t>(column)]));
    m.boxRow = static_cast<std::int16_t>(m.targetSlot - column * board::rows);
    m.controls.setTxtnimiText(layout::namePrompt);
    m.boxTop = static_cast<std::int16_t>(m.boxRow * board::rowPitch + board::firstRowTop);
    m.controls.setTop({Control::Txtnimi}, m.boxTop);
    m.controls.setTop({Control::Cmdok}, m.boxTop);
    show(m, Control::Txtnimi);
    show(m, Control::Cmdok);
}

// Ends both routes to the name box, a spin and an accepted prompt. targetSlot must be free on
// entry, or reservedCount would count it twice. The slot is taken even if the text is empty, as
// reserved decides and not the caption.
void onCmdokClick(WindowModel& m)
{
    hide(m, Control::Cmdok);
    m.controls.setCaption(Lblnimi(m.targetSlot), m.controls.txtnimiText());
    hide(m, Control::Txtnimi);
    m.reserved[m.targetSlot] = 1;
    paintSlot(m, m.targetSlot, Colour::Red);
    openBoard(m);
    // Counted before the check below, so that taking the last free slot leaves Cmdstart hidden.
    ++m.reservedCount;
    showStartIfSlotFree(m);
}

void onLblnroClick(WindowModel& m, std::int16_t i) { slotClick(m, i); }

void onLblnimiClick(WindowModel& m, std::int16_t i) { slotClick(m, i); }

void onCmdyesClick(WindowModel& m)
{
    hide(m, Control::Lblsyota);
    hide(m, Control::Cmdyes);
    hide(m, Control::Cmdno);
    // From here the clicked slot is handled like a drawn one. The board stays frozen until Cmdok
    // opens it.
    m.targetSlot = m.clickedSlot;
    switchOn(m, Control::Tmr3);
}

void onCmdnoClick(WindowModel& m)
{
    hide(m, Control::Lblsyota);
    hide(m, Control::Cmdyes);
    hide(m, Control::Cmdno);
    paintSlot(m, m.clickedSlot, Colour::ButtonFace);
    openBoard(m);
    show(m, Control::Cmdstart); // the declined slot is free
}

void onCmdyes2Click(WindowModel& m)
{
    // Taken while the slot still has its name and reservation, so that undoLast can bring both
    // back.
    m.undoable = savedBoard(m, Control::Cmdyes2);
    hide(m, Control::Lblpoista);
    hide(m, Control::Cmdyes2);
    hide(m, Control::Cmdno2);
    m.controls.setCaption(Lblnimi(m.clickedSlot), "");
    m.reserved[m.clickedSlot] = 0;
    --m.reservedCount;
    paintSlot(m, m.clickedSlot, Colour::ButtonFace);
    openBoard(m);
    show(m, Control::Cmdstart); // the slot just freed
}

void onCmdno2Click(WindowModel& m)
{
    hide(m, Control::Lblpoista);
    hide(m, Control::Cmdyes2);
    hide(m, Control::Cmdno2);
    paintSlot(m, m.clickedSlot, Colour::Red);
    openBoard(m);
    // Unlike after Cmdno, the clicked slot is taken and the board may be full, so Cmdstart needs
    // the check.
    showStartIfSlotFree(m);
}

bool canUndo(const WindowModel& m) { return m.undoable.has_value(); }

void undoLast(WindowModel& m)
{
    if (!m.undoable)
        return;
    // Moved into a local because the reset on the next line destroys the stored board, which the
    // rest of the function reads. An undo therefore works once.
    const SavedBoard board = std::move(*m.undoable);
    m.undoable.reset();
    // At rest, whatever was on the move when the board was saved.
    switchOff(m, Control::Tmr2);
    switchOff(m, Control::Tmr3);
    for (Control c : {Control::Cmdcont, Control::Cmdstop, Control::Txtnimi, Control::Cmdok, Control::Lblpoista,
                      Control::Lblsyota, Control::Cmdyes, Control::Cmdyes2, Control::Cmdno, Control::Cmdno2})
        hide(m, c);
    show(m, Control::Lblalusta);
    // Set before the loop, which uses it to tell the slots in play from the rest; it may have been
    // changed on the Setup screen since the save.
    m.playerCount = board.playerCount;
    for (int i = 0; i < slotCount; ++i) {
        const bool inPlay = i < m.playerCount;
        const auto k = static_cast<std::size_t>(i);
        m.controls.setEnabled(Lblnro(i), inPlay);
        m.controls.setEnabled(Lblnimi(i), inPlay);
        m.controls.setVisible(Lblnro(i), inPlay);
        m.controls.setVisible(Lblnimi(i), inPlay);
        m.controls.setCaption(Lblnimi(i), board.names[k]);
        m.reserved[k] = board.reserved[k];
        paintSlot(m, i, board.reserved[k] != 0 ? Colour::Red : Colour::ButtonFace);
    }
    for (int k = 0; k < presetCount; ++k)
        m.controls.setVisible(Cmdmaara(k), false);
    for (Control c : {Control::Cmdless, Control::Cmdmore, Control::Lblpelaajat1, Control::Lblpelaajat2})
        hide(m, c);
    showCount(m);
    m.reservedCount = board.reservedCount;
    // Sets the button both ways. If a slot was freed on a full board of 25, Cmdstart is showing;
    // the undo brings the count back to 25 of 25 and must hide it.
    m.controls.setVisible({Control::Cmdstart}, m.reservedCount < m.playerCount);
}

// Slots must be visible and enabled, which is how freezeBoard blocks them. Buttons and Lblalusta
// need only be visible, so Lblalusta can leave the board even during a spin.
bool acceptsClick(const WindowModel& m, ControlRef r)
{
    switch (r.control) {
    case Control::Lblnro:
    case Control::Lblnimi: return m.controls.visible(r) && m.controls.enabled(r);
    case Control::Lblots:
    case Control::Lblver:
    case Control::Lblsyota:
    case Control::Lblpoista:
    case Control::Lblpelaajat1:
    case Control::Lblpelaajat2:
    case Control::Txtnimi:
    case Control::Line1:
    case Control::Tmr1:
    case Control::Tmr2:
    case Control::Tmr3: return false;
    default: return m.controls.visible(r);
    }
}

bool timerOn(const WindowModel& m, Control timer) { return m.controls.enabled({timer}); }

// Runs the handler without consulting acceptsClick, so a caller that must respect hidden or frozen
// controls has to ask that first. r.index matters only for the slot labels and Cmdmaara.
void click(WindowModel& m, ControlRef r)
{
    switch (r.control) {
    case Control::Lblnro: onLblnroClick(m, r.index); break;
    case Control::Lblnimi: onLblnimiClick(m, r.index); break;
    case Control::Lblalusta: onLblalustaClick(m); break;
    case Control::Cmdstart: onCmdstartClick(m); break;
    case Control::Cmdstop: onCmdstopClick(m); break;
    case Control::Cmdyes: onCmdyesClick(m); break;
    case Control::Cmdno: onCmdnoClick(m); break;
    case Control::Cmdyes2: onCmdyes2Click(m); break;
    case Control::Cmdno2: onCmdno2Click(m); break;
    case Control::Cmdok: onCmdokClick(m); break;
    case Control::Cmdless: onCmdlessClick(m); break;
    case Control::Cmdmaara: onCmdmaaraClick(m, r.index); break;
    case Control::Cmdmore: onCmdmoreClick(m); break;
    case Control::Cmdcont: onCmdcontClick(m); break;
    default: break; // takes no clicks
    }
}

// Does not look at timerOn: a tick delivered for a timer that is off still runs its handler.
void tick(WindowModel& m, Control timer)
{
    switch (timer) {
    case Control::Tmr1: onTmr1Tick(m); break;
    case Control::Tmr2: onTmr2Tick(m); break;
    case Control::Tmr3: onTmr3Tick(m); break;
    default: break;
    }
}

} // namespace tapsola
