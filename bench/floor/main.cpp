// The floor: the least that Qt needs for the Tapsola window, the lower bound the program is measured
// against. Same widgets at the same places, same three timers, Tmr1 advancing a generator and, once a
// spin runs, each Tmr2 tick repainting the slot lit before and the slot lit now. Nothing else: no
// window model, no change record, no layout table, no names, prompts or commit.
//
// Keys as in the program: Alt+J opens the board (25 players), Alt+A starts a spin, Alt+P stops it.
// Tmr1 and Tmr2 call the out-of-line functions floorTmr1Tick and floorTmr2Tick so that the benchmark
// script can count their calls with uprobes, exactly as it counts the program's ticks.

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cmath>
#include <random>

namespace {

constexpr int twips = 15; // per pixel at 96 dots per inch
constexpr int slotCount = 100;
constexpr int players = 25; // the count after start-up

// Each value is divided separately and truncated: a slot's 255 twips of height become 17 pixels,
// the 240 between rows become 16.
QRect at(int left, int top, int width, int height)
{
    return {left / twips, top / twips, width / twips, height / twips};
}

// The faces the program resolves to, so that both draw the same glyphs: where the design's face is
// missing, Liberation Sans (Arial's metrics) comes before fontconfig's own answer.
QFont font(const char* face, double points, int weight)
{
    QFont f;
    f.setFamilies({QString::fromLatin1(face), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    // The weights passed in are on Qt 6's scale, where 400 is normal and 700 is bold.
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Works on a copy and sets each role for all colour groups, so a disabled label keeps the same
// colours as an enabled one. The background goes to both Window, which labels fill with, and
// Button.
QPalette colours(QPalette p, QColor back, QColor text)
{
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Button, back);
    return p;
}

// The raw pointers do not own: each widget is a child of window, which deletes it. A lit of -1
// means that no slot has been lit yet.
struct Floor {
    QWidget window;
    std::array<QLabel*, slotCount> number{};
    std::array<QLabel*, slotCount> name{};
    QPalette face;
    QPalette yellow;
    QPushButton* cmdstart = nullptr;
    QPushButton* cmdstop = nullptr;
    QPushButton* cmdcont = nullptr;
    QPushButton* cmdok = nullptr;
    QLineEdit* txtnimi = nullptr;
    QTimer tmr1, tmr2, tmr3;
    std::mt19937 engine;
    int lit = -1;

    // Keeps the upper 24 of 32 bits, which a float holds exactly, and scales them to 0 up to but
    // not including 1; the largest result is 16777215/16777216. The engine has its default seed,
    // so the sequence is the same in each run.
    float next() { return static_cast<float>(engine() >> 8) * 0x1p-24f; }

    QLabel* label(const char* caption, QRect place, QColor back, QColor text, const QFont& f,
                  Qt::Alignment align, bool visible)
    {
        auto* l = new QLabel(QString::fromUtf8(caption), &window);
        l->setGeometry(place);
        // A plain QLabel does not paint its background; without this the colour in back would not
        // show.
        l->setAutoFillBackground(true);
        l->setPalette(colours(window.palette(), back, text));
        l->setFont(f);
        l->setAlignment(align | Qt::AlignVCenter);
        l->setVisible(visible);
        return l;
    }

    QPushButton* button(const char* caption, QRect place, QColor face, bool visible)
    {
        auto* b = new QPushButton(QString::fromUtf8(caption), &window);
        b->setGeometry(place);
        // An empty QColor, passed as {}, is invalid, and the button then gets no palette of its
        // own.
        if (face.isValid())
            b->setPalette(colours(window.palette(), face, window.palette().color(QPalette::ButtonText)));
        b->setVisible(visible);
        return b;
    }

    Floor();
    void openBoard();
    void startSpin();
    void stopSpin();
    void place();
};

Floor* theFloor = nullptr;

} // namespace

// Out of line and extern so that uprobes can count them.
[[gnu::noinline]] void floorTmr1Tick()
{
    // The value is dropped, but the draw still moves the engine that floorTmr2Tick() shares.
    static_cast<void>(theFloor->next());
}

[[gnu::noinline]] void floorTmr2Tick()
{
    Floor& f = *theFloor;
    // next() stays below 1, so the slot is 0 to 24: 0.5 gives 12.5 and thus slot 12.
    const int slot = static_cast<int>(std::floor(static_cast<double>(f.next()) * players));
    // The old slot is restored before the new one is lit. When the same slot is drawn twice
    // running, the other order would leave it unlit.
    if (f.lit >= 0) {
        f.number[f.lit]->setPalette(f.face);
        f.name[f.lit]->setPalette(f.face);
    }
    f.number[slot]->setPalette(f.yellow);
    f.name[slot]->setPalette(f.yellow);
    f.lit = slot;
}

Floor::Floor()
{
    const QColor grey(128, 128, 128), yellowColour(255, 255, 0), cyan(0, 255, 255), orange(255, 128, 0),
        magenta(255, 0, 255), green(0, 255, 0), red(255, 0, 0);
    // Copied before the window gets its grey palette, so that the slots keep the system's button
    // colours.
    const QPalette system = window.palette();
    const QColor buttonFace = system.color(QPalette::Button), buttonText = system.color(QPalette::ButtonText);

    window.setWindowTitle(QStringLiteral("Tapsola"));
    QPixmap icon(32, 32);
    icon.fill(yellowColour);
    window.setWindowIcon(icon);
    window.setFont(font("MS Sans Serif", 8.25, 400));
    window.setPalette(colours(system, grey, system.color(QPalette::WindowText)));
    window.setAutoFillBackground(true);
    window.resize(17070 / twips, 7350 / twips);

    // Creation order is stacking order: labels, then lines, then the text box and the buttons.
    const QFont bold = font("MS Sans Serif", 9.75, 700);
    label("TAPSOLA", at(5640, 0, 5055, 495), grey, yellowColour, font("Arial Black", 20.25, 900), Qt::AlignLeft, true);
    label("Ver 1.01", at(10800, 240, 975, 255), grey, yellowColour, font("Arial", 9.75, 700), Qt::AlignLeft, true);
    label("Syötä uusi nimi?", at(1080, 240, 1815, 255), grey, cyan, bold, Qt::AlignLeft, false);
    label("Poista varaus ja nimi?", at(480, 240, 2295, 255), grey, yellowColour, bold, Qt::AlignLeft, false);
    auto* pelaajat1 = label("Pelaajamäärä:", at(2640, 6840, 1575, 255), orange, buttonText, bold, Qt::AlignHCenter, true);
    auto* pelaajat2 = label(" 25", at(4320, 6840, 615, 255), orange, buttonText, bold, Qt::AlignHCenter, true);
    auto* alusta = label("Aloita arvonta alusta", at(11280, 6960, 1695, 255), magenta, buttonText, window.font(),
                         Qt::AlignHCenter, false);
    alusta->setFrameShape(QFrame::Box);

    face = colours(system, buttonFace, buttonText);
    yellow = colours(system, yellowColour, buttonText);
    // Slots run down the columns, 25 to each. Slot 30 has c = 1 and r = 5, so its number label
    // reads 31 and sits at 4320, 1920 twips, which is pixel 288, 128. All slots start visible but
    // disabled; openBoard() changes that.
    for (int i = 0; i < slotCount; ++i) {
        const int c = i / 25, r = i % 25;
        const QByteArray caption = i == 99 ? QByteArray("100.") : " " + QByteArray::number(i + 1) + ".";
        number[i] = label(caption.constData(), at(120 + 4200 * c, 720 + 240 * r, 495, 255), buttonFace, buttonText,
                          bold, Qt::AlignRight, true);
        name[i] = label("", at(600 + 4200 * c, 720 + 240 * r, 3255, 255), buttonFace, buttonText, bold,
                        Qt::AlignLeft, true);
        number[i]->setEnabled(false);
        name[i]->setEnabled(false);
    }

    // 39 one-pixel lines in the window text colour.
    const QPalette ink = colours(system, system.color(QPalette::WindowText), buttonText);
    // Both end points belong to the line, hence the + 1: from 120 to 16920 is 1120 pixels apart
    // and 1121 wide, and equal coordinates give a thickness of 1.
    auto line = [&](int x1, int y1, int x2, int y2) {
        auto* l = new QWidget(&window);
        l->setGeometry(x1 / twips, y1 / twips, (x2 - x1) / twips + 1, (y2 - y1) / twips + 1);
        l->setAutoFillBackground(true);
        l->setPalette(ink);
        // The lines lie above the labels, so mouse events have to pass through to what is beneath.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    };
    // 26 horizontal lines, then three vertical ones for each of four columns, then the right edge:
    // 26 + 12 + 1 = 39. Labels are 17 pixels high at a pitch of 16, so each line covers the pixel
    // row that two neighbours share.
    for (int k = 0; k <= 25; ++k)
        line(120, 720 + 240 * k, 16920, 720 + 240 * k);
    for (int c = 0; c < 4; ++c)
        for (int x : {120, 600, 3840})
            line(x + 4200 * c, 720, x + 4200 * c, 6720);
    line(16920, 720, 16920, 6720);

    txtnimi = new QLineEdit(QStringLiteral("Syötä nimi ja klikkaa ok"), &window);
    txtnimi->setGeometry(at(120, 240, 3255, 285));
    txtnimi->hide();

    cmdstart = button("&Aloita arvonta", at(120, 240, 2415, 375), green, false);
    cmdstop = button("&Pysäytä arvonta", at(2640, 240, 2415, 375), red, false);
    // These four prompt buttons take part only as hidden children of the window; no click is
    // connected to them.
    button("&Kyllä", at(3000, 240, 735, 255), green, false);
    button("&Ei", at(3840, 240, 735, 255), red, false);
    button("&Kyllä", at(2880, 240, 735, 255), green, false);
    button("&Ei", at(3720, 240, 735, 255), red, false);
    cmdok = button("&Ok", at(3240, 240, 495, 255), yellowColour, false);
    auto* cmdless = button("-1", at(5280, 6840, 855, 255), {}, true);
    std::array<QPushButton*, 4> maara{};
    const char* presets[] = {"25", "50", "75", "100"};
    for (int k = 0; k < 4; ++k)
        maara[k] = button(presets[k], at(6240 + 720 * k, 6840, 615, 255), {}, true);
    auto* cmdmore = button("+1", at(9120, 6840, 855, 255), {}, true);
    cmdcont = button("&Jatka", at(10320, 6840, 2535, 255), green, true);
    cmdless->setFocus();

    tmr1.setInterval(2);
    tmr2.setInterval(2);
    tmr3.setInterval(20);
    QObject::connect(&tmr1, &QTimer::timeout, [] { floorTmr1Tick(); });
    QObject::connect(&tmr2, &QTimer::timeout, [] { floorTmr2Tick(); });
    QObject::connect(&tmr3, &QTimer::timeout, [this] { place(); });
    // The local pointers are captured by value because the constructor has returned by the time of
    // the click. The handler swaps the player count controls for the open board and the start
    // button.
    QObject::connect(cmdcont, &QPushButton::clicked, [this, maara, cmdless, cmdmore, pelaajat1, pelaajat2, alusta] {
        cmdcont->hide();
        alusta->show();
        for (auto* b : maara)
            b->hide();
        // The casts give the braced list one element type; it mixes buttons and labels.
        for (QWidget* w : {static_cast<QWidget*>(cmdless), static_cast<QWidget*>(cmdmore),
                           static_cast<QWidget*>(pelaajat1), static_cast<QWidget*>(pelaajat2)})
            w->hide();
        openBoard();
        cmdstart->show();
    });
    QObject::connect(cmdstart, &QPushButton::clicked, [this] { startSpin(); });
    QObject::connect(cmdstop, &QPushButton::clicked, [this] { stopSpin(); });
    // Only tmr1 runs from the beginning. startSpin() starts tmr2, and stopSpin() replaces it with
    // tmr3.
    tmr1.start();
}

// Shows and enables the first 25 slots and hides the other 75, which remain as widgets.
void Floor::openBoard()
{
    for (int i = 0; i < slotCount; ++i) {
        number[i]->setVisible(i < players);
        name[i]->setVisible(i < players);
        number[i]->setEnabled(i < players);
        name[i]->setEnabled(i < players);
    }
}

// Clearing lit after tmr2.start() is in time, since a timeout is delivered only once control is
// back in the event loop. The start button is not shown again, so a run has one spin.
void Floor::startSpin()
{
    cmdstart->hide();
    for (int i = 0; i < players; ++i) {
        number[i]->setEnabled(false);
        name[i]->setEnabled(false);
    }
    tmr2.start();
    cmdstop->show();
    lit = -1;
}

void Floor::stopSpin()
{
    // Before the first tick there is no slot for place() to work from, so the click is ignored and
    // the spin goes on.
    if (lit < 0)
        return;
    cmdstop->hide();
    tmr2.stop();
    tmr3.start();
}

void Floor::place()
{
    // The timer repeats by default; stopping it here makes the placement happen once, about 20 ms
    // after the stop.
    tmr3.stop();
    // For lit = 7 the column is 0 and top is 7 * 240 + 720 = 2400, so the text box goes to pixel
    // 40, 160 and the button to 256, 160.
    const int column = lit / 25, top = (lit % 25) * 240 + 720;
    txtnimi->move(QPoint(600 + 4200 * column, top) / twips);
    // QPoint division rounds to the nearest pixel, unlike at(). In column 1, 8060 gives 537, one
    // more than the regular 8040 would. With 25 players lit stays below 25 and the column is 0.
    cmdok->move(QPoint(column == 1 ? 8060 : 3840 + 4200 * column, top) / twips);
    txtnimi->setText(QStringLiteral("Syötä nimi ja klikkaa ok"));
    txtnimi->show();
    cmdok->show();
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Built after the application, which widgets require, and destroyed before it.
    Floor floor;
    // The constructor has already started tmr1, but its ticks use this pointer only once events
    // are processed, so it has to be set before then.
    theFloor = &floor;
    // move() takes the top left corner of the frame, so a copy of the rectangle is centred on the
    // available screen area and its corner is used.
    QRect frame = floor.window.frameGeometry();
    frame.moveCenter(floor.window.screen()->availableGeometry().center());
    floor.window.move(frame.topLeft());
    floor.window.show();
    return app.exec();
}
