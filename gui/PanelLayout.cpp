// The front panel's layout: where every component sits and how it looks, and the menus.
#include "gui/PanelLayout.h"

#include "settings/ConnectionIndicator.h"
#include "gui/PanelImage.h"
#include "gui/PanelShape.h"
#include "gui/StatusBarStrip.h"

#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

using PanelLayout::argb;

namespace {

// The status strip, placed at y 333 with height 24, ends exactly at this height, 357, and is just
// as wide, 708.
constexpr QSize ClientSize(708, 357);
constexpr quint32 DarkSlateGrey = 0xFF2F4F4F;
constexpr quint32 Black = 0xFF000000;
constexpr quint32 DisplayFill = 0xFFEEEEFF;
constexpr quint32 LightGrey = 0xFFD3D3D3;
constexpr quint32 MinGreen = 0xFF008000;
constexpr quint32 MaxRed = 0xFFFF0000;
constexpr quint32 CueStroke = 0xFF1D4680;
constexpr quint32 TxDesign = 0x88004400;
constexpr quint32 RxDesign = 0x88440000;
constexpr quint32 LedDesignHold = 0xFF441100;

// The debug trace keeps this many lines, the oldest going first.
constexpr int TraceLineLimit = 1000;

// Families are requested by name; where one is not installed, Qt's font matching picks the
// nearest, and text may then fit its fixed bounds differently.
const QString Sans = QStringLiteral("Liberation Sans");
const QString Narrow = QStringLiteral("Liberation Sans Narrow");

// The platform's keys for a standard action; where it has none (a plain X server), the common ones.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence &common)
{
    // keyBindings gives an empty list where the platform defines nothing, and the fallback becomes
    // a one-entry list; for Quit that is the Ctrl+Q buildMenus passes.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence>{common} : keys;
}

} // namespace

// The tables of the panel's components; a nested class, so they may name the window's members.
struct TControlForm::Layout {
    // member is a pointer-to-member, so the loop in buildPanel can store each new label in its own
    // field; family points at one of the namespace-level strings; a null hint leaves the label
    // with no tool tip or status tip.
    struct LabelSpec {
        QLabel *TControlForm::*member;
        const char *name;
        QRect bounds;
        const QString *family;
        int pixelSize;
        quint32 color;
        Qt::Alignment align;
        const char *text;
        const char *hint;
    };

    // Labels are made in this order, and a later sibling paints over an earlier one: RangeLabel
    // spans y 120 to 137 and RangeRdg starts at 132, so RangeRdg lies on top for those rows.
    static constexpr LabelSpec labelSpecs[] = {
        {&TControlForm::CurrentReading,
         "CurrentReading",
         {180, 84, 253, 65},
         &Narrow,
         70,
         DarkSlateGrey,
         Qt::AlignRight | Qt::AlignVCenter,
         "-0.0000",
         nullptr},
        {&TControlForm::UnitsLabel,
         "UnitsLabel",
         {440, 94, 89, 57},
         &Sans,
         25,
         DarkSlateGrey,
         Qt::AlignLeft | Qt::AlignBottom,
         "UNITS",
         nullptr},
        {&TControlForm::SubReadingLabel,
         "SubReadingLabel",
         {216, 144, 217, 53},
         &Narrow,
         45,
         DarkSlateGrey,
         Qt::AlignRight | Qt::AlignVCenter,
         "-0.0000",
         nullptr},
        {&TControlForm::SubReadingUnitsLabel,
         "SubReadingUnitsLabel",
         {440, 168, 89, 25},
         &Sans,
         20,
         DarkSlateGrey,
         Qt::AlignLeft | Qt::AlignVCenter,
         "UNITS",
         nullptr},
        {&TControlForm::RangeLabel,
         "RangeLabel",
         {132, 120, 57, 17},
         &Sans,
         11,
         Black,
         Qt::AlignLeft | Qt::AlignVCenter,
         "RANGE:",
         nullptr},
        {&TControlForm::RangeRdg, "RangeRdg", {132, 132, 57, 17}, &Sans, 11, Black, Qt::AlignLeft | Qt::AlignVCenter, "Range Rdg", nullptr},
        {&TControlForm::AutoManLabel,
         "AutoManLabel",
         {132, 144, 57, 17},
         &Sans,
         12,
         Black,
         Qt::AlignLeft | Qt::AlignVCenter,
         "Auto/Manual",
         "Whether the range is automatically or manually selected"},
        {&TControlForm::ReadRateLabel,
         "ReadRateLabel",
         {132, 180, 29, 17},
         &Sans,
         9,
         Black,
         Qt::AlignLeft | Qt::AlignVCenter,
         "--",
         nullptr},
        {&TControlForm::LimitFactorLabel,
         "LimitFactorLabel",
         {164, 180, 37, 17},
         &Sans,
         9,
         Black,
         Qt::AlignLeft | Qt::AlignVCenter,
         "--",
         nullptr},
        {&TControlForm::MinRdg,
         "MinRdg",
         {136, 72, 85, 17},
         &Sans,
         12,
         MinGreen,
         Qt::AlignLeft | Qt::AlignVCenter,
         "--",
         "Minimum value - double click to reset"},
        {&TControlForm::MaxRdg,
         "MaxRdg",
         {424, 72, 97, 17},
         &Sans,
         12,
         MaxRed,
         Qt::AlignRight | Qt::AlignVCenter,
         "--",
         "Maximum value - double click to reset"},
        {&TControlForm::BarMaxLabel, "BarMaxLabel", {436, 88, 93, 17}, &Sans, 12, Black, Qt::AlignRight | Qt::AlignVCenter, "--", nullptr},
        {&TControlForm::BarMinLabel, "BarMinLabel", {132, 88, 93, 17}, &Sans, 12, Black, Qt::AlignLeft | Qt::AlignVCenter, "--", nullptr},
        {&TControlForm::ReceiveLabel,
         "ReceiveLabel",
         {4, 56, 57, 25},
         &Sans,
         14,
         DarkSlateGrey,
         Qt::AlignRight | Qt::AlignVCenter,
         "Receive",
         nullptr},
        {&TControlForm::SendLabel,
         "SendLabel",
         {16, 84, 45, 25},
         &Sans,
         14,
         DarkSlateGrey,
         Qt::AlignRight | Qt::AlignVCenter,
         "Send",
         nullptr},
        {&TControlForm::ConnectLabel,
         "ConnectLabel",
         {32, 164, 65, 25},
         &Narrow,
         14,
         DarkSlateGrey,
         Qt::AlignLeft | Qt::AlignVCenter,
         "Connect",
         nullptr},
    };

    // legend is the key's caption and may hold non-ASCII characters, which is why buildPanel reads
    // it as UTF-8.
    struct KeySpec {
        PanelShape *TControlForm::*member;
        const char *name;
        QRect bounds;
        quint32 fill;
        const char *legend;
        const char *hint;
    };

    // Function keys sit in two rows, at y 232 and y 280, in columns near x 144, 224, 304, 388 and
    // 472; the narrow VacVdc and IacIdc keys, 29 by 37, sit between the first two columns.
    static constexpr KeySpec keySpecs[] = {
        {&TControlForm::VdcButton, "VdcButton", {144, 232, 49, 21}, 0xFF707070, "DCV", "Select Volts Vdc"},
        {&TControlForm::VacButton, "VacButton", {224, 232, 49, 21}, 0xAA707070, "ACV", "Select Volts Vac"},
        {&TControlForm::OhmsButton, "OhmsButton", {304, 232, 49, 21}, 0xAA707070, "Ω", "Select resistance in Ohms "},
        {&TControlForm::HzButton, "HzButton", {388, 232, 49, 21}, 0xAA707070, "Hz", "Select Frequency in Hz"},
        {&TControlForm::HoldButton,
         "HoldButton",
         {471, 232, 50, 21},
         0xAA707070,
         "HOLD",
         "Toggle reading Hold function (freeze numeric display)"},
        {&TControlForm::IdcButton, "IdcButton", {140, 280, 49, 21}, 0xAA707070, "DCI", "Select Current Adc"},
        {&TControlForm::IacButton, "IacButton", {224, 280, 45, 21}, 0xAA707070, "ACI", "Select Current Aac"},
        {&TControlForm::ContinuityButton,
         "ContinuityButton",
         {306, 280, 47, 21},
         0xAA707070,
         "CONT / DIODE",
         "Select continuity / diode test (toggle)"},
        {&TControlForm::CapButton, "CapButton", {388, 280, 49, 21}, 0xAA707070, "CAP", "Select Capacitance in F"},
        {&TControlForm::DegButton, "DegButton", {472, 280, 49, 21}, 0xAA707070, "°C/°F", "Select temperature in C or F (toggle)"},
        {&TControlForm::VacVdc, "VacVdc", {192, 224, 29, 37}, 0x00000000, "V AC+DC", "Select Volts Vac+dc"},
        {&TControlForm::IacIdc, "IacIdc", {192, 272, 29, 37}, 0x00000000, "I AC+DC", "Select Current Aac+dc"},
        {&TControlForm::Function2Button,
         "Function2Button",
         {32, 280, 53, 24},
         0x0000FF00,
         "2nd",
         "Select/deselect the secondary display mode"},
        {&TControlForm::RangeUpButton, "RangeUpButton", {564, 48, 65, 41}, 0x00000000, "RANGE up", "Go up one gain range"},
        {&TControlForm::RangeAutoButton, "RangeAutoButton", {576, 100, 42, 41}, 0x00000000, "AUTO", "Select AutoRanging"},
        {&TControlForm::RangeDownButton, "RangeDownButton", {564, 148, 65, 41}, 0x00000000, "RANGE down", "Go down one gain range"},
        {&TControlForm::ShowListButton, "ShowListButton", {572, 228, 57, 29}, 0x00000000, "TABLE", "Show / hide the log table"},
        {&TControlForm::ShowGraphButton, "ShowGraphButton", {644, 228, 50, 29}, 0x00000000, "GRAPH", "Show / hide the log graph"},
        {&TControlForm::ManLogButton, "ManLogButton", {576, 280, 49, 21}, 0xFFB6B6B6, "CLEAR", "Clear / Reset the log"},
        {&TControlForm::RunStopButton, "RunStopButton", {643, 277, 52, 24}, 0xFFB6B6B6, "RUN/STOP", "Start or Stop logging"},
        {&TControlForm::ShiftButton, "ShiftButton", {20, 452, 53, 29}, 0x000000FF, "SHIFT", "Enable / disable shift function"},
        {&TControlForm::NullButton, "NullButton", {540, 336, 49, 21}, 0x00000000, "NULL", "Toggle relative measurement (null)"},
    };

    // The keys in the order Tab visits them: the power key, the bargraph, the function keys row by row
    // as they read from the left, the range keys, the logger keys. The Shift and Null keys lie outside
    // the visible panel and take no focus.
    static constexpr PanelShape *TControlForm::*TabOrder[] = {
        &TControlForm::PowerButton,      &TControlForm::BargraphBackground, &TControlForm::VdcButton,      &TControlForm::VacVdc,
        &TControlForm::VacButton,        &TControlForm::OhmsButton,         &TControlForm::HzButton,       &TControlForm::HoldButton,
        &TControlForm::Function2Button,  &TControlForm::IdcButton,          &TControlForm::IacIdc,         &TControlForm::IacButton,
        &TControlForm::ContinuityButton, &TControlForm::CapButton,          &TControlForm::DegButton,      &TControlForm::RangeUpButton,
        &TControlForm::RangeAutoButton,  &TControlForm::RangeDownButton,    &TControlForm::ShowListButton, &TControlForm::ShowGraphButton,
        &TControlForm::ManLogButton,     &TControlForm::RunStopButton,
    };

    // function is the word setLedAccessibleName puts into the lamp's accessible name; stroke is
    // the colour the lamp is drawn in.
    struct LedSpec {
        PanelShape *TControlForm::*member;
        const char *name;
        const char *function;
        QRect bounds;
        quint32 stroke;
    };

    // Each lamp lies at the left end of its key: Vdc_LED starts at 144,232 like VdcButton and is
    // 13 wide against the key's 49. Lamps are made after the keys, so they paint above them.
    static constexpr LedSpec ledSpecs[] = {
        {&TControlForm::Vdc_LED, "Vdc_LED", "Vdc", {144, 232, 13, 20}, LedDark},
        {&TControlForm::Vac_LED, "Vac_LED", "Vac", {227, 232, 17, 20}, LedDark},
        {&TControlForm::Ohms_LED, "Ohms_LED", "Ohms", {309, 232, 17, 20}, LedDark},
        {&TControlForm::Hz_LED, "Hz_LED", "Hz", {392, 232, 17, 20}, LedDark},
        {&TControlForm::Hold_LED, "Hold_LED", "Hold", {475, 231, 17, 20}, LedDesignHold},
        {&TControlForm::Idc_LED, "Idc_LED", "Idc", {144, 281, 17, 20}, LedDark},
        {&TControlForm::Iac_LED, "Iac_LED", "Iac", {227, 281, 17, 20}, LedDark},
        {&TControlForm::Continuity_LED, "Continuity_LED", "Continuity", {309, 281, 17, 20}, LedDark},
        {&TControlForm::Cap_LED, "Cap_LED", "Capacitance", {392, 281, 17, 20}, LedDark},
        {&TControlForm::Deg_LED, "Deg_LED", "Temperature", {475, 280, 17, 20}, LedDark},
    };

    // Function lamps in the order the mode presentation sets them.
    static constexpr PanelShape *TControlForm::*FunctionLeds[FunctionLedCount] = {
        &TControlForm::Vdc_LED, &TControlForm::Vac_LED,        &TControlForm::Idc_LED, &TControlForm::Iac_LED, &TControlForm::Ohms_LED,
        &TControlForm::Hz_LED,  &TControlForm::Continuity_LED, &TControlForm::Cap_LED, &TControlForm::Deg_LED,
    };

    // Panel keys in the order of the key rules.
    static constexpr PanelShape *TControlForm::*PanelKeys[PanelKeyCount] = {
        &TControlForm::VdcButton,     &TControlForm::VacButton,        &TControlForm::VacVdc,          &TControlForm::OhmsButton,
        &TControlForm::RangeUpButton, &TControlForm::RangeAutoButton,  &TControlForm::RangeDownButton, &TControlForm::Function2Button,
        &TControlForm::HzButton,      &TControlForm::HoldButton,       &TControlForm::IdcButton,       &TControlForm::IacButton,
        &TControlForm::IacIdc,        &TControlForm::ContinuityButton, &TControlForm::CapButton,       &TControlForm::NullButton,
        &TControlForm::DegButton,     &TControlForm::RunStopButton,    &TControlForm::ManLogButton,
    };
};

// Reads the lamp field through the member pointer at that index; index must lie from 0 to
// FunctionLedCount - 1, and this order is not that of ledSpecs: index 2 gives Idc_LED, index 4
// gives Ohms_LED.
PanelShape *TControlForm::functionLed(int index) const
{
    return this->*Layout::FunctionLeds[index];
}

// The key's number is the index into PanelKeys, so the enumerators must follow that table's order:
// number 2 gives VacVdc, number 15 NullButton.
PanelShape *TControlForm::key(PanelKey k) const
{
    return this->*Layout::PanelKeys[k];
}

// Finds the lamp's row by comparing object names against all ten rows, so it works before the
// field is assigned; a shape matching no row is left unchanged. Example: Cap_LED lit gets
// "Capacitance LED lit".
void TControlForm::setLedAccessibleName(PanelShape *led, bool lit)
{
    for (const Layout::LedSpec &spec : Layout::ledSpecs)
        if (led->objectName() == QLatin1String(spec.name))
            led->setAccessibleName(
                QStringLiteral("%1 LED %2").arg(QLatin1String(spec.function), lit ? QStringLiteral("lit") : QStringLiteral("dark")));
}

// Order matters throughout: a child made later paints above earlier siblings, fields used below
// must already be assigned, and buildMenus reads key states and hints, so it needs this to have
// run first.
void TControlForm::buildPanel()
{
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    // All geometry below is in absolute panel pixels, so the panel keeps one fixed size.
    Panel->setFixedSize(ClientSize);
    setCentralWidget(Panel);

    // Made first so everything else paints over it; its bounds reach 4 pixels left of and 16 above
    // the panel's origin, and Panel, as parent, owns it.
    new PanelImage(QStringLiteral(":/panel.svg"), QRect(-4, -16, 713, 349), Panel);

    ScreenBackground = new PanelShape(PanelShape::Kind::Rectangle, QStringLiteral("ScreenBackground"), {128, 48, 405, 149}, Panel);
    ScreenBackground->setFill(DisplayFill);

    for (const Layout::LabelSpec &spec : Layout::labelSpecs) {
        auto *label = new QLabel(Panel);
        label->setObjectName(QLatin1String(spec.name));
        label->setGeometry(spec.bounds);
        // Pixel sizes, not points, so the text keeps its scale against the pixel bounds.
        QFont font(*spec.family);
        font.setPixelSize(spec.pixelSize);
        label->setFont(font);
        QPalette pal = label->palette();
        // WindowText is the role a QLabel draws its text in.
        pal.setColor(QPalette::WindowText, argb(spec.color));
        label->setPalette(pal);
        label->setAlignment(spec.align);
        if (spec.hint) {
            label->setToolTip(QLatin1String(spec.hint));
            label->setStatusTip(QLatin1String(spec.hint));
        }
        // Stores the label in the field named by the row, CurrentReading for the first, before its
        // initial text is set.
        this->*spec.member = label;
        setLabelText(label, QLatin1String(spec.text));
    }
    // These fields exist only after the loop; the pointing cursor goes with their double-click
    // reset.
    MinRdg->setCursor(Qt::PointingHandCursor);
    MaxRdg->setCursor(Qt::PointingHandCursor);

    // All bargraph shapes share this top-left corner and differ only in size, so a marker's place
    // follows from its width: ZeroLine reaches x 132 + 209 = 341, BargraphMarkerMin 226,
    // BargraphMarkerMax 453.
    const QRect barStart(132, 52, 0, 0);
    auto bar = [&](PanelShape::Kind kind, const char *name, QSize size) {
        return new PanelShape(kind, QLatin1String(name), QRect(barStart.topLeft(), size), Panel);
    };
    BargraphBackground = bar(PanelShape::Kind::Rectangle, "BargraphBackground", {393, 13});
    BargraphBackground->setFill(LightGrey);
    // Only the background takes clicks; the Bargraph drawn over it is not made clickable.
    BargraphBackground->setClickable(true);
    BargraphBackground->setHint(QStringLiteral("Bargraph: click to cycle the zoom level"));
    BargraphBackground->setLegend(QStringLiteral("Bargraph zoom"));
    Bargraph = bar(PanelShape::Kind::Rectangle, "Bargraph", {345, 13});
    Bargraph->setFill(DarkSlateGrey);
    Bargraph->setHint(QStringLiteral("Bargraph actively scaled"));
    Bargraph->setAccessibleName(QStringLiteral("Bargraph"));
    ZeroLine = bar(PanelShape::Kind::LineRight, "ZeroLine", {209, 21});
    BargraphMarkerMin = bar(PanelShape::Kind::LineRight, "BargraphMarkerMin", {94, 21});
    BargraphMarkerMin->setStroke(MinGreen, 2);
    BargraphMarkerMax = bar(PanelShape::Kind::LineRight, "BargraphMarkerMax", {321, 21});
    BargraphMarkerMax->setStroke(MaxRed, 2);
    GraticuleLeftEnd = bar(PanelShape::Kind::LineLeft, "GraticuleLeftEnd", {50, 33});
    // Placed on its own: from x 496 and 30 wide, it ends at 526, beside the background's right
    // edge at 132 + 393 = 525.
    GraticuleRightEnd = new PanelShape(PanelShape::Kind::LineRight, QStringLiteral("GraticuleRightEnd"), {496, 52, 30, 33}, Panel);
    // Takes the bargraph's place, 132,52 and width 393, and stays hidden until there is file work
    // to follow.
    ProgBar = new QProgressBar(Panel);
    ProgBar->setObjectName(QStringLiteral("ProgBar"));
    ProgBar->setGeometry(132, 52, 393, 17);
    ProgBar->setTextVisible(false);
    ProgBar->hide();
    // Stops the file work the bar follows; Esc does the same.
    ProgCancelButton = new QPushButton(QStringLiteral("Cancel"), Panel);
    ProgCancelButton->setObjectName(QStringLiteral("ProgCancelButton"));
    ProgCancelButton->setGeometry(464, 70, 61, 23);
    ProgCancelButton->setToolTip(QStringLiteral("Stop the export, import or download (Esc)"));
    ProgCancelButton->setStatusTip(ProgCancelButton->toolTip());
    // With no focus it never takes the keyboard from the panel keys.
    ProgCancelButton->setFocusPolicy(Qt::NoFocus);
    ProgCancelButton->hide();

    // The lamps sit just right of the Receive and Send labels, which end at x 61, at about their
    // heights.
    RxLED = new PanelShape(PanelShape::Kind::Ellipse, QStringLiteral("RxLED"), {68, 63, 13, 13}, Panel);
    RxLED->setFill(RxDesign);
    RxLED->setAccessibleName(QStringLiteral("Receive lamp"));
    TxLED = new PanelShape(PanelShape::Kind::Ellipse, QStringLiteral("TxLED"), {68, 91, 13, 13}, Panel);
    TxLED->setFill(TxDesign);
    TxLED->setAccessibleName(QStringLiteral("Send lamp"));
    PowerButton = new PanelShape(PanelShape::Kind::Ellipse, QStringLiteral("PowerButton"), {32, 129, 53, 28}, Panel);
    PowerButton->setFill(IndicatorColors::PowerOn);
    PowerButton->setClickable(true);
    PowerButton->setHint(QStringLiteral("Click to connect or disconnect"));
    PowerButton->setLegend(QStringLiteral("Power"));

    // Legends go through fromUtf8 because some hold characters such as Ω and °; names and hints
    // are plain ASCII and read as Latin-1.
    for (const Layout::KeySpec &spec : Layout::keySpecs) {
        auto *shape = new PanelShape(PanelShape::Kind::Rectangle, QLatin1String(spec.name), spec.bounds, Panel);
        shape->setFill(spec.fill);
        shape->setClickable(true);
        shape->setHint(QLatin1String(spec.hint));
        shape->setLegend(QString::fromUtf8(spec.legend));
        this->*spec.member = shape;
    }
    // Neither key is in TabOrder, and with no focus policy Tab cannot land on them.
    for (PanelShape *hidden : {ShiftButton, NullButton})
        hidden->setFocusPolicy(Qt::NoFocus);
    // Chains the order pair by pair, first to second, second to third; the 22 entries give 21
    // calls, and every field named must already exist, so this follows the key loop.
    for (std::size_t i = 1; i < std::size(Layout::TabOrder); ++i)
        setTabOrder(this->*Layout::TabOrder[i - 1], this->*Layout::TabOrder[i]);
    // Both keys start disabled; a menu entry bound to a key copies its state when made and follows
    // enabledChanged afterwards.
    VdcButton->setEnabled(false);
    Function2Button->setEnabled(false);

    for (const Layout::LedSpec &spec : Layout::ledSpecs) {
        auto *led = new PanelShape(PanelShape::Kind::LineLeft, QLatin1String(spec.name), spec.bounds, Panel);
        led->setStroke(spec.stroke, 6);
        // Every lamp starts dark: Vdc_LED is named "Vdc LED dark".
        setLedAccessibleName(led, false);
        this->*spec.member = led;
    }

    // Cue lines start hidden and appear only while the pointer is over an AC+DC key.
    auto cue = [&](PanelShape::Kind kind, const char *name, QRect bounds) {
        auto *line = new PanelShape(kind, QLatin1String(name), bounds, Panel);
        line->setStroke(CueStroke, 2);
        line->hide();
        return line;
    };
    VacVdcLine1 = cue(PanelShape::Kind::LineLeft, "VacVdcLine1", {160, 251, 33, 17});
    VacVdcLine2 = cue(PanelShape::Kind::LineRight, "VacVdcLine2", {225, 251, 29, 17});
    IacIdcLine1 = cue(PanelShape::Kind::LineLeft, "IacIdcLine1", {160, 266, 29, 17});
    IacIdcLine2 = cue(PanelShape::Kind::LineRight, "IacIdcLine2", {225, 266, 29, 17});
    // Lines show on entering only while neither ShiftActive nor SecondaryMode is set, but always
    // hide on leaving, so a change of mode while the pointer rests on the key leaves them as they
    // were until it leaves.
    auto hoverCue = [this](PanelShape *keyShape, PanelShape *line1, PanelShape *line2) {
        connect(keyShape, &PanelShape::entered, this, [this, line1, line2] {
            if (!ShiftActive && !SecondaryMode) {
                line1->show();
                line2->show();
            }
        });
        connect(keyShape, &PanelShape::left, this, [line1, line2] {
            line1->hide();
            line2->hide();
        });
    };
    hoverCue(VacVdc, VacVdcLine1, VacVdcLine2);
    hoverCue(IacIdc, IacIdcLine1, IacIdcLine2);

    connect(PowerButton, &PanelShape::clicked, this, &TControlForm::PowerButtonClick);
    connect(ShowListButton, &PanelShape::clicked, this, &TControlForm::LoggerShowLogActionExecute);
    connect(ShowListButton, &PanelShape::doubleClicked, this, &TControlForm::ShowListButtonDblClick);
    connect(ShowGraphButton, &PanelShape::clicked, this, &TControlForm::LoggerShowGraphActionExecute);
    connect(ShowGraphButton, &PanelShape::doubleClicked, this, &TControlForm::ShowGraphButtonDblClick);

    // The strip fills the panel's bottom rows, y 333 to 357; its two labels are taken over as this
    // window's fields.
    StatusBar = new StatusBarStrip(QRect(0, 333, 708, 24), Panel);
    ConnectionStatus = StatusBar->connectionStatus;
    Status = StatusBar->status;
    // Both labels get the 12-pixel Sans font here, whatever the strip set.
    for (QLabel *label : std::initializer_list<QLabel *>{ConnectionStatus, Status}) {
        QFont font(Sans);
        font.setPixelSize(12);
        label->setFont(font);
    }
    QPalette pal = ConnectionStatus->palette();
    pal.setColor(QPalette::WindowText, argb(IndicatorColors::StatusGrey));
    ConnectionStatus->setPalette(pal);
    setLabelText(ConnectionStatus, QStringLiteral("Connection Status"));
    setLabelText(Status, QStringLiteral("Status messages appear here..."));

    DebugMemo = new QPlainTextEdit(Panel);
    DebugMemo->setObjectName(QStringLiteral("DebugMemo"));
    DebugMemo->setGeometry(0, 0, 709, 49);
    DebugMemo->setReadOnly(true);
    DebugMemo->setMaximumBlockCount(TraceLineLimit);
    QPalette memoPal = DebugMemo->palette();
    memoPal.setColor(QPalette::Text, argb(0xFFE6B251));
    DebugMemo->setPalette(memoPal);
    DebugMemo->hide();
}

// entry stores each new action in the field given and returns it, so a caller can chain one more
// setting such as shortcuts, visibility or checkability.
void TControlForm::buildMenus()
{
    auto entry = [this](QMenu *menu, QAction *TControlForm::*member, const char *name, const QString &text, const QString &hint) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setStatusTip(hint);
        this->*member = action;
        return action;
    };
    // An entry that presses a panel key: the key's handler runs, and the entry is available
    // exactly while the key is. Its shortcut works from the log windows too.
    auto keyEntry = [](QMenu *menu, PanelShape *key, const char *name, const QString &text, const QKeySequence &shortcut) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setStatusTip(key->hint());
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        // Copies the key's current state and then follows enabledChanged, so buildPanel must
        // already have set the key's initial state; disabling the key later disables the entry
        // too.
        action->setEnabled(key->isEnabled());
        // Triggering calls the key's press slot, so menu and shortcut take the same path as the
        // key itself.
        connect(action, &QAction::triggered, key, &PanelShape::press);
        connect(key, &PanelShape::enabledChanged, action, &QAction::setEnabled);
    };

    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileMenu->menuAction()->setStatusTip(QStringLiteral("Import and Export Settings and Exit"));
    // The platform's Save As keys, or Ctrl+Shift+S where it has none.
    entry(FileMenu, &TControlForm::ExportAllMenu, "ExportAllMenu", QStringLiteral("&Export log to CSV"),
          QStringLiteral("Export the current data set as CSV"))
        ->setShortcuts(standardKeys(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    entry(FileMenu, &TControlForm::ExportSelMenu, "ExportSelMenu", QStringLiteral("Export Selection"),
          QStringLiteral("Export only the current selection as CSV"))
        ->setVisible(false);
    entry(FileMenu, &TControlForm::ImportMenu, "ImportMenu", QStringLiteral("&Import from CSV file"),
          QStringLiteral("Import a previous log data set from a csv file"))
        ->setShortcuts(standardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
    entry(FileMenu, &TControlForm::DownloadLogMenu, "DownloadLogMenu", QStringLiteral("&Download Log from hardware"),
          QStringLiteral("Download the log file from hardware"));
    FileMenu->addSeparator();
    entry(FileMenu, &TControlForm::ExitMenu, "ExitMenu", QStringLiteral("E&xit"), QStringLiteral("Exit the program"))
        ->setShortcuts(standardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    // Of the File entries, only Exit is connected in this method.
    connect(ExitMenu, &QAction::triggered, this, &TControlForm::ExitMenuClick);

    ConnectionMenu = menuBar()->addMenu(QStringLiteral("&Connection"));
    ConnectionMenu->setObjectName(QStringLiteral("ConnectionMenu"));
    ConnectionMenu->menuAction()->setStatusTip(QStringLiteral("Connect, Disconnect and change settings"));
    entry(ConnectionMenu, &TControlForm::SettingsMenu, "SettingsMenu", QStringLiteral("&Settings"),
          QStringLiteral("Change connection settings"));
    entry(ConnectionMenu, &TControlForm::ConnectMenu, "ConnectMenu", QStringLiteral("&Connect"),
          QStringLiteral("Attempt to connect using the current settings"));
    entry(ConnectionMenu, &TControlForm::DisconnectMenu, "DisconnectMenu", QStringLiteral("&Disconnect"),
          QStringLiteral("Disconnect from the current device"));
    connect(SettingsMenu, &QAction::triggered, this, &TControlForm::SettingsMenuClick);
    connect(ConnectMenu, &QAction::triggered, this, &TControlForm::ConnectMenuClick);
    connect(DisconnectMenu, &QAction::triggered, this, &TControlForm::DisconnectMenuClick);

    LoggingMenu = menuBar()->addMenu(QStringLiteral("&Logging"));
    LoggingMenu->setObjectName(QStringLiteral("LoggingMenu"));
    // Fixed shortcuts here, not platform keys: Ctrl+R starts or stops, Ctrl+Shift+Delete clears.
    keyEntry(LoggingMenu, RunStopButton, "LoggingRunStopMenu", QStringLiteral("Start / stop &logging"), Qt::CTRL | Qt::Key_R);
    keyEntry(LoggingMenu, ManLogButton, "LoggingClearMenu", QStringLiteral("&Clear log"), Qt::CTRL | Qt::SHIFT | Qt::Key_Delete);
    LoggingMenu->addSeparator();
    entry(LoggingMenu, &TControlForm::LoggingSettingsMenu, "LoggingSettingsMenu", QStringLiteral("Logger &settings"),
          QStringLiteral("Edit the logger settings"));
    entry(LoggingMenu, &TControlForm::LoggingShowLogMenu, "LoggingShowLogMenu", QStringLiteral("Show Log &Table"),
          QStringLiteral("Show or hide the log table window"))
        ->setCheckable(true);
    entry(LoggingMenu, &TControlForm::LoggingShowGraphMenu, "LoggingShowGraphMenu", QStringLiteral("Show log &graph"),
          QStringLiteral("Show or hide the log graph window"))
        ->setCheckable(true);
    // These run the same handlers as clicks on the TABLE and GRAPH keys.
    connect(LoggingShowLogMenu, &QAction::triggered, this, &TControlForm::LoggerShowLogActionExecute);
    connect(LoggingShowGraphMenu, &QAction::triggered, this, &TControlForm::LoggerShowGraphActionExecute);
    entry(LoggingMenu, &TControlForm::LoggingSaveGraphMenu, "LoggingSaveGraphMenu", QStringLiteral("Save graph as &image..."),
          QStringLiteral("Save the log graph as a PNG or PDF file"));
    connect(LoggingSaveGraphMenu, &QAction::triggered, this, &TControlForm::LoggingSaveGraphMenuClick);

    // F10 opens the menu bar's first menu, as on the common desktops.
    auto *openMenuBar = new QAction(this);
    openMenuBar->setObjectName(QStringLiteral("OpenMenuBarAction"));
    openMenuBar->setShortcut(Qt::Key_F10);
    // Added to the window, which shows it nowhere, so its shortcut fires whenever the window is
    // active.
    addAction(openMenuBar);
    // setActiveAction opens the File menu as if its title had been clicked.
    connect(openMenuBar, &QAction::triggered, this, [this] { menuBar()->setActiveAction(FileMenu->menuAction()); });
}
