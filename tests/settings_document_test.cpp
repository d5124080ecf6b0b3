/*
 * Tests the settings document. settingsLines writes SettingsValues as the lines of an XML-like
 * file, documentText joins them, and applySettingsText reads text back into values that already
 * hold defaults, checked against a ScreenLimits. When an item fails its test, the earlier value is
 * kept. Restored window places are kept on the screen, and nothing at all is applied unless the
 * text has both a settings and an interface section. documentWith and interfaceSection build small
 * documents with CRLF line ends, so each reading test varies only the items it is about.
 */
#include "SettingsFiles.h"
#include "settings/SettingsDocument.h"

#include "TestNames.h"

#include <gtest/gtest.h>

namespace {

// Screen width and height, then the width and height that log windows get when the document gives
// no size; the clamp cases expect 708 by 380 in that case.
const ScreenLimits Screen{1920, 1080, 708, 380};

QString documentWith(const QString &body)
{
    return QStringLiteral("?xml version='1.0' encoding='utf-16'?>\r\n<settings>\r\n") + body + QStringLiteral("</settings>\r\n");
}

// By default the section holds one Connection item, because a section with no items makes the
// whole document unread, as the last test shows.
QString interfaceSection(const QString &items = QStringLiteral("    <Connection>1</Connection>\r\n"))
{
    return QStringLiteral("  <interface>\r\n") + items + QStringLiteral("  </interface>\r\n");
}

// Every reading test starts from these values, so an ignored item shows up as its default, such as
// a log interval of 1000 or a main window at 50, 60.
SettingsValues defaults()
{
    SettingsValues v;
    v.connection.ConnectionKind = 1;
    v.connection.strCOMPort = QStringLiteral("COM1");
    v.connection.strTCPHost = QStringLiteral("meter.example");
    v.connection.iTCPPort = 9221;
    v.logInterval = 1000;
    v.mainLeft = 50;
    v.mainTop = 60;
    return v;
}

} // namespace

TEST(SettingsDocument, TagValueFindsTrimmedTextBetweenFirstTags)
{
    // Only the first opening tag and the first closing tag after it count, and names match case.
    // In "</a><a>12" the only closing tag comes before the opening one, so the result is empty.
    EXPECT_EQ(tagValue("a", "x<a>  12 \t</a><a>7</a>"), "12");
    EXPECT_EQ(tagValue("a", "<a>12"), "");
    EXPECT_EQ(tagValue("A", "<a>12</a>"), "");
    EXPECT_EQ(tagValue("a", "</a><a>12"), "");
}

TEST(SettingsDocument, IntegerTextAndConnectionKind)
{
    EXPECT_TRUE(isIntegerText("123"));
    EXPECT_TRUE(isIntegerText("-5"));
    // "1-2" passes this character test; the clamp case with Left 1-2 shows that such text is still
    // not taken as a number.
    EXPECT_TRUE(isIntegerText("1-2"));
    EXPECT_FALSE(isIntegerText(""));
    EXPECT_FALSE(isIntegerText("1.5"));
    EXPECT_FALSE(isIntegerText(" 1"));
    EXPECT_EQ(connectionKindFromText("2"), 2);
    // "3" and "02" both read as 1, so the text is compared whole rather than as a number.
    EXPECT_EQ(connectionKindFromText("3"), 1);
    EXPECT_EQ(connectionKindFromText("02"), 1);
}

TEST(SettingsDocument, WrittenFileIsUtf16WithMarkAndThirtyFiveCrLfLines)
{
    SettingsValues v = defaults();
    v.idn = QStringLiteral("ORVELTRON, K472, 1234");
    v.logger = {900, 60, 440, 380, true};
    // A fixed time lets the saved line be compared exactly: the milliseconds follow a colon with
    // three digits, so 89 is written as 089.
    const QDateTime saved(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    const QStringList lines = settingsLines(v, saved);
    // 35 lines is the count without the reconnection item.
    ASSERT_EQ(lines.size(), 35);
    EXPECT_EQ(lines[0], "<?xml version='1.0' encoding='utf-16'?>");
    EXPECT_EQ(lines[1], "<!-- Settings Persistence File for K472-PC Link Software -->");
    EXPECT_EQ(lines[3], "  <saved>2026-03-04 05:06:07:089</saved>");
    EXPECT_EQ(lines[5], "    <strIDN>ORVELTRON, K472, 1234</strIDN>");
    EXPECT_EQ(lines[8], "    <Connection>1</Connection>");
    EXPECT_EQ(lines[9], "    <strCOMPort>COM1</strCOMPort>");
    EXPECT_EQ(lines[11], "    <iTCPPort>9221</iTCPPort>");
    EXPECT_EQ(lines[14], "    <iLogInterval>1000</iLogInterval>");
    EXPECT_EQ(lines[21], "    <Left>900</Left>");
    EXPECT_EQ(lines[25], "    <Visible>TRUE</Visible>");
    EXPECT_EQ(lines[32], "    <Visible>FALSE</Visible>");
    EXPECT_EQ(lines[34], "</settings>");
    // Lines carry no line ends of their own; documentText adds CRLF when joining them.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) << line.toStdString();
}

TEST(SettingsDocument, RoundTripRestoresEveryReadItem)
{
    SettingsValues written = defaults();
    written.connection.ConnectionKind = 2;
    written.connection.strCOMPort = QStringLiteral("/dev/ttyACM3");
    written.connection.strTCPHost = QStringLiteral("127.0.0.1");
    written.connection.iTCPPort = 5025;
    written.logInterval = 250;
    written.mainLeft = 300;
    written.mainTop = 200;
    written.logger = {1010, 200, 440, 380, true};
    written.graph = {300, 580, 700, 400, false};
    // The current time is enough here because the saved stamp is not read back into the values.
    const QString document = documentText(settingsLines(written, QDateTime::currentDateTime()));

    // Starting from different defaults makes any item that was not restored show up as a mismatch.
    SettingsValues read = defaults();
    ASSERT_TRUE(applySettingsText(document, read, Screen));
    EXPECT_EQ(read.connection.ConnectionKind, 2);
    EXPECT_EQ(read.connection.strCOMPort, written.connection.strCOMPort);
    EXPECT_EQ(read.connection.strTCPHost, written.connection.strTCPHost);
    EXPECT_EQ(read.connection.iTCPPort, 5025);
    EXPECT_EQ(read.logInterval, 250);
    EXPECT_EQ(read.mainLeft, 300);
    EXPECT_EQ(read.mainTop, 200);
    // Visibility is written for information only: windows always start hidden.
    EXPECT_EQ(read.logger, (WindowPlace{1010, 200, 440, 380, false}));
    EXPECT_EQ(read.graph, (WindowPlace{300, 580, 700, 400, false}));
}

TEST(SettingsDocument, ReconnectionIsWrittenOnlyWhenOnAndReadsOffWithoutIt)
{
    SettingsValues off = defaults();
    const QDateTime saved(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    SettingsValues on = off;
    on.connection.reconnect = true;
    const QStringList offLines = settingsLines(off, saved);
    QStringList onLines = settingsLines(on, saved);
    // Off: the document of a program without the choice, line for line.
    EXPECT_EQ(offLines.size(), 35);
    EXPECT_FALSE(offLines.join(QString()).contains("Reconnect"));
    // On: one more item in the interface section, after the port.
    ASSERT_EQ(onLines.size(), 36);
    // The item is at index 12, just after iTCPPort at index 11. Removing it must give back the off
    // document line for line.
    EXPECT_EQ(onLines[12], "    <bReconnect>TRUE</bReconnect>");
    onLines.removeAt(12);
    EXPECT_EQ(onLines, offLines);

    SettingsValues read = defaults();
    ASSERT_TRUE(applySettingsText(documentText(settingsLines(on, saved)), read, Screen));
    EXPECT_TRUE(read.connection.reconnect);
    // read still holds true from the previous apply. The off document turns it back to false, so a
    // missing item sets off rather than keeping the earlier value.
    ASSERT_TRUE(applySettingsText(documentText(offLines), read, Screen));
    EXPECT_FALSE(read.connection.reconnect);

    // Only TRUE and a spaced lower-case true turn reconnection on; FALSE, 1 and a missing item all
    // give off.
    const struct {
        const char *item;
        bool reconnect;
    } items[] = {{"<bReconnect>TRUE</bReconnect>", true},
                 {"<bReconnect> true </bReconnect>", true},
                 {"<bReconnect>FALSE</bReconnect>", false},
                 {"<bReconnect>1</bReconnect>", false},
                 {"", false}};
    for (const auto &c : items) {
        SCOPED_TRACE(c.item);
        SettingsValues v = defaults();
        // Each case starts from the opposite value, so a case passes only if the item actually set
        // it.
        v.connection.reconnect = !c.reconnect;
        ASSERT_TRUE(applySettingsText(
            documentWith(interfaceSection("    <Connection>1</Connection>\r\n    " + QString::fromLatin1(c.item) + "\r\n")), v, Screen));
        EXPECT_EQ(v.connection.reconnect, c.reconnect);
    }
    // Only an item of the interface section counts.
    SettingsValues v = defaults();
    // The same item inside the logging section is ignored.
    ASSERT_TRUE(applySettingsText(documentWith(interfaceSection() + "  <logging><bReconnect>TRUE</bReconnect></logging>\r\n"), v, Screen));
    EXPECT_FALSE(v.connection.reconnect);
}

struct ClampCase {
    const char *what;
    const char *sections;
    int mainLeft, mainTop;
    WindowPlace logger, graph;
};

// Runs RestoredPlacesStayOnTheScreen once for each ClampCase, naming each run by its what text.
class SettingsClamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P(SettingsClamps, RestoredPlacesStayOnTheScreen)
{
    const ClampCase &c = GetParam();
    SettingsValues v = defaults();
    // The cases' sections follow a valid interface section, so only window items vary. For
    // instance, main Left 5000 and Top 2000 are expected to become 1900 and 700, and the logger,
    // having no items of its own, takes that same place.
    ASSERT_TRUE(applySettingsText(documentWith(interfaceSection() + QLatin1String(c.sections)), v, Screen)) << c.what;
    EXPECT_EQ(v.mainLeft, c.mainLeft) << c.what;
    EXPECT_EQ(v.mainTop, c.mainTop) << c.what;
    EXPECT_EQ(v.logger, c.logger) << c.what;
    EXPECT_EQ(v.graph, c.graph) << c.what;
}

// Without log-window items they default to the right of and below the main window, on the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsClamps,
    ::testing::Values(
        ClampCase{
            "negative left", "<ControlForm><Left>-30</Left><Top>0</Top></ControlForm>", 0, 10, {708, 10, 708, 380}, {0, 390, 708, 380}},
        ClampCase{"main beyond the screen",
                  "<ControlForm><Left>5000</Left><Top>2000</Top></ControlForm>",
                  1900,
                  700,
                  {1900, 700, 708, 380},
                  {1900, 980, 708, 380}},
        ClampCase{"logger left beyond the screen",
                  "<LoggerForm><Left>5000</Left><Top>30</Top></LoggerForm>",
                  50,
                  60,
                  {1900, 30, 708, 380},
                  {50, 440, 708, 380}},
        ClampCase{"graph top near the bottom",
                  "<GraphForm><Top>1070</Top><Width>900</Width></GraphForm>",
                  50,
                  60,
                  {758, 60, 708, 380},
                  {50, 980, 900, 380}},
        ClampCase{"zero and negative log window items ignored",
                  "<LoggerForm><Left>0</Left><Top>-4</Top><Width>0</Width><Height>x</Height></LoggerForm>",
                  50,
                  60,
                  {758, 60, 708, 380},
                  {50, 440, 708, 380}},
        ClampCase{"invalid integers ignored",
                  "<ControlForm><Left>1-2</Left><Top>-</Top></ControlForm>",
                  50,
                  60,
                  {758, 60, 708, 380},
                  {50, 440, 708, 380}},
        ClampCase{"log window sizes larger than the screen",
                  "<LoggerForm><Width>2147483647</Width><Height>2147483647</Height></LoggerForm>"
                  "<GraphForm><Width>1921</Width><Height>1081</Height></GraphForm>",
                  50,
                  60,
                  {758, 60, 1920, 1080},
                  {50, 440, 1920, 1080}},
        ClampCase{"sizes beyond the integers ignored",
                  "<LoggerForm><Width>2147483648</Width><Height>99999999999</Height></LoggerForm>",
                  50,
                  60,
                  {758, 60, 708, 380},
                  {50, 440, 708, 380}}),
    CaseNamedBy<&ClampCase::what>{});

TEST(SettingsDocument, MarkupInValuesReadsBackAsItself)
{
    struct Case {
        const char *port, *host;
    };
    // Each port and host holds tags, entities or bare ampersands that a plain tag search could
    // mistake for items.
    const Case cases[] = {
        {"<strTCPHost>evil</strTCPHost>", "127.0.0.1"},
        {"</interface><interface>", "a&b"},
        {"COM&lt;1&gt;", "&amp;&&amp"},
        {"/dev/ttyUSB0", "<>"},
        {"COM1<LoggerForm></LoggerForm>", "<GraphForm><Left>7</Left></GraphForm>"},
    };
    for (const Case &c : cases) {
        SettingsValues written = defaults();
        written.connection.strCOMPort = QString::fromUtf8(c.port);
        written.connection.strTCPHost = QString::fromUtf8(c.host);
        written.logger = {300, 200, 440, 380, false};
        written.graph = {100, 500, 700, 400, false};
        SettingsValues read = defaults();
        ASSERT_TRUE(applySettingsText(documentText(settingsLines(written, QDateTime::currentDateTime())), read, Screen)) << c.port;
        EXPECT_EQ(read.connection.strCOMPort, written.connection.strCOMPort);
        EXPECT_EQ(read.connection.strTCPHost, written.connection.strTCPHost);
        EXPECT_EQ(read.logger, written.logger) << c.port;
        // The log window places must come back unchanged, so a value holding section tags adds no
        // items to the document.
        EXPECT_EQ(read.graph, written.graph) << c.host;
    }
    SettingsValues plain = defaults();
    plain.connection.strCOMPort = QStringLiteral("COM<3>");
    // The angle brackets are written as entities on the line itself.
    EXPECT_EQ(settingsLines(plain, QDateTime())[9], "    <strCOMPort>COM&lt;3&gt;</strCOMPort>");
}

TEST(SettingsDocument, StoredIdentificationIsBounded)
{
    SettingsValues v = defaults();
    // 16000 digits is far beyond MaxStoredIdnLength; the written line must hold only the first
    // MaxStoredIdnLength characters.
    v.idn = QStringLiteral("ORVELTRON, K472, ") + QString(16000, QLatin1Char('9'));
    const QString line = settingsLines(v, QDateTime())[5];
    EXPECT_EQ(line, "    <strIDN>" + v.idn.left(MaxStoredIdnLength) + "</strIDN>");
}

TEST(SettingsDocument, ItemsThatFailTheirTestKeepTheEarlierValue)
{
    SettingsValues v = defaults();
    // The test expects every item here to be rejected, including the port X and the host h, and
    // all five values to stay at their defaults.
    ASSERT_TRUE(applySettingsText(documentWith(interfaceSection(QStringLiteral("<Connection>3</Connection><strCOMPort>X</strCOMPort>"
                                                                               "<strTCPHost>h</strTCPHost><iTCPPort>92a</iTCPPort>"))
                                               + QStringLiteral("<logging><iLogInterval>1.5</iLogInterval></logging>")),
                                  v, Screen));
    EXPECT_EQ(v.connection.ConnectionKind, 1);
    EXPECT_EQ(v.connection.strCOMPort, "COM1");
    EXPECT_EQ(v.connection.strTCPHost, "meter.example");
    EXPECT_EQ(v.connection.iTCPPort, 9221);
    EXPECT_EQ(v.logInterval, 1000);
}

TEST(SettingsDocument, WithoutSettingsOrInterfaceSectionNothingIsRead)
{
    // The texts are: an interface section with no settings element, a document without an
    // interface section, one with an empty interface section, and an empty string.
    for (const QString &text :
         {QStringLiteral("<interface><strCOMPort>COM7</strCOMPort></interface>"),
          documentWith(QStringLiteral("<logging><iLogInterval>5</iLogInterval></logging><ControlForm><Left>9</Left></ControlForm>")),
          documentWith(QStringLiteral("<interface></interface><logging><iLogInterval>5</iLogInterval></logging>")), QString()}) {
        SettingsValues v = defaults();
        EXPECT_FALSE(applySettingsText(text, v, Screen)) << text.toStdString();
        EXPECT_EQ(v.logInterval, 1000);
        EXPECT_EQ(v.mainLeft, 50);
        // The logger place stays default-constructed, so no clamping ran either.
        EXPECT_EQ(v.logger, WindowPlace{});
    }
}
