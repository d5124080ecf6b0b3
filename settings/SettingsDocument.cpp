/*
 * Writes and reads the settings document, a small XML-like text handled by plain string search
 * rather than by a parser. settingsLines writes fixed lines with the text values escaped.
 * applySettingsText finds sections with tagValue and reads each item only when it is present and
 * well formed; otherwise the caller's value stays. It then clamps the window places to the
 * ScreenLimits, placing the log windows by default next to the main window.
 */
#include "settings/SettingsDocument.h"

#include "common/StatusText.h"

#include <QStringList>
#include <algorithm>
#include <optional>

QString tagValue(const QString &name, const QString &text)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    // Only the first occurrence of each tag counts. A name used in several sections, such as Left,
    // must therefore be looked up in its own section's text, not in the whole document.
    const qsizetype start = text.indexOf(open);
    const qsizetype end = text.indexOf(close);
    if (start < 0 || end < 0)
        return {};
    const qsizetype from = start + open.size();
    // A close tag that comes before the open tag leaves end at or below from, which gives an empty
    // value.
    return trimControl(end > from ? text.mid(from, end - from) : QString());
}

bool isIntegerText(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A minus sign is accepted at any position, so "1-2" passes here; integerItem relies on toInt
    // to reject it.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'); });
}

int connectionKindFromText(const QString &text)
{
    return text == QLatin1String("2") ? 2 : 1;
}

namespace {

struct Entity {
    QChar character;
    QLatin1String escaped;
};

// "&" must map to "&amp;" so that a value containing "&lt;" does not read back as "<".
const Entity entities[] = {
    {QLatin1Char('&'), QLatin1String("&amp;")},
    {QLatin1Char('<'), QLatin1String("&lt;")},
    {QLatin1Char('>'), QLatin1String("&gt;")},
};

QString escapeMarkup(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // Each character is replaced on its own, so the order of the table does not matter when
        // escaping.
        const auto *entity = std::find_if(std::begin(entities), std::end(entities), [c](const Entity &e) { return e.character == c; });
        if (entity == std::end(entities))
            out += c;
        else
            out += entity->escaped;
    }
    return out;
}

QString unescapeMarkup(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // Scanning moves forward past each replaced entity, so "&amp;lt;" becomes "&lt;" and not "<",
    // which matches what escapeMarkup writes for the text "&lt;".
    for (qsizetype i = 0; i < value.size();) {
        const auto *entity = std::find_if(std::begin(entities), std::end(entities),
                                          [&](const Entity &e) { return QStringView(value).mid(i).startsWith(e.escaped); });
        if (entity == std::end(entities)) {
            out += value.at(i++);
        } else {
            out += entity->character;
            i += entity->escaped.size();
        }
    }
    return out;
}

// A text item as it was written.
QString textItem(const QString &name, const QString &section)
{
    return unescapeMarkup(tagValue(name, section));
}

// An item that passes the integer test but is no valid integer ("1-2", "-") is ignored.
std::optional<int> integerItem(const QString &name, const QString &section)
{
    const QString value = tagValue(name, section);
    if (!isIntegerText(value))
        return std::nullopt;
    bool ok = false;
    const int v = value.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString boolText(bool b)
{
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

void appendPlace(QStringList &lines, const QString &section, const WindowPlace &p)
{
    lines << QStringLiteral("  <%1>").arg(section) << QStringLiteral("    <Left>%1</Left>").arg(p.left)
          << QStringLiteral("    <Top>%1</Top>").arg(p.top) << QStringLiteral("    <Width>%1</Width>").arg(p.width)
          << QStringLiteral("    <Height>%1</Height>").arg(p.height) << QStringLiteral("    <Visible>%1</Visible>").arg(boolText(p.visible))
          << QStringLiteral("  </%1>").arg(section);
}

// Keeps a log window's place on the screen: left and top no further than where a part of it still
// shows, the size no larger than the screen.
void keepOnScreen(WindowPlace &place, int maxTop, const ScreenLimits &limits)
{
    // The left edge stays at least 20 pixels inside the screen: with a width of 1920, a left of
    // 5000 becomes 1900. Nothing here raises a low value.
    place.left = std::min(place.left, limits.screenWidth - 20);
    place.top = std::min(place.top, maxTop);
    place.width = std::min(place.width, limits.screenWidth);
    place.height = std::min(place.height, limits.screenHeight);
}

// Restores a log window's place from its section, only positive values, kept on the screen like
// the default place beside the main window.
void readPlace(const QString &section, WindowPlace &place, int maxTop, const ScreenLimits &limits)
{
    // A zero or negative item is ignored, so that side keeps the default place passed in.
    if (auto v = integerItem(QStringLiteral("Left"), section); v && *v > 0)
        place.left = *v;
    if (auto v = integerItem(QStringLiteral("Top"), section); v && *v > 0)
        place.top = *v;
    if (auto v = integerItem(QStringLiteral("Width"), section); v && *v > 0)
        place.width = *v;
    if (auto v = integerItem(QStringLiteral("Height"), section); v && *v > 0)
        place.height = *v;
    keepOnScreen(place, maxTop, limits);
}

} // namespace

QStringList settingsLines(const SettingsValues &v, const QDateTime &saved)
{
    QStringList lines;
    // The identification is cut to MaxStoredIdnLength before it is escaped, and the saved time is
    // written to the millisecond.
    lines << QStringLiteral("<?xml version='1.0' encoding='utf-16'?>")
          << QStringLiteral("<!-- Settings Persistence File for K472-PC Link Software -->") << QStringLiteral("<settings>")
          << QStringLiteral("  <saved>") + saved.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")) + QStringLiteral("</saved>")
          << QStringLiteral("  <hardware>")
          << QStringLiteral("    <strIDN>") + escapeMarkup(v.idn.left(MaxStoredIdnLength)) + QStringLiteral("</strIDN>")
          << QStringLiteral("  </hardware>") << QStringLiteral("  <interface>")
          << QStringLiteral("    <Connection>%1</Connection>").arg(v.connection.ConnectionKind)
          << QStringLiteral("    <strCOMPort>") + escapeMarkup(v.connection.strCOMPort) + QStringLiteral("</strCOMPort>")
          << QStringLiteral("    <strTCPHost>") + escapeMarkup(v.connection.strTCPHost) + QStringLiteral("</strTCPHost>")
          << QStringLiteral("    <iTCPPort>%1</iTCPPort>").arg(v.connection.iTCPPort);
    // Written only when on: a file with it off is the file of a program without the choice.
    if (v.connection.reconnect)
        lines << QStringLiteral("    <bReconnect>TRUE</bReconnect>");
    lines << QStringLiteral("  </interface>") << QStringLiteral("  <logging>")
          << QStringLiteral("    <iLogInterval>%1</iLogInterval>").arg(v.logInterval) << QStringLiteral("  </logging>")
          << QStringLiteral("  <ControlForm>") << QStringLiteral("    <Left>%1</Left>").arg(v.mainLeft)
          << QStringLiteral("    <Top>%1</Top>").arg(v.mainTop) << QStringLiteral("  </ControlForm>");
    // These sections reuse the item names of ControlForm, which is why readPlace reads them only
    // from their own section's text.
    appendPlace(lines, QStringLiteral("LoggerForm"), v.logger);
    appendPlace(lines, QStringLiteral("GraphForm"), v.graph);
    lines << QStringLiteral("</settings>");
    return lines;
}

bool applySettingsText(const QString &text, SettingsValues &v, const ScreenLimits &limits)
{
    // An empty settings section is treated the same as a missing one, and nothing is changed.
    if (tagValue(QStringLiteral("settings"), text).isEmpty())
        return false;
    const QString interface = tagValue(QStringLiteral("interface"), text);
    if (interface.isEmpty())
        return false;

    // Any integer text other than "2", such as "0" or "-1", sets the kind to 1.
    if (const QString kind = tagValue(QStringLiteral("Connection"), interface); isIntegerText(kind))
        v.connection.ConnectionKind = connectionKindFromText(kind);
    // A value of one character or less is ignored, and the previous port is kept.
    if (const QString port = textItem(QStringLiteral("strCOMPort"), interface); port.size() > 1)
        v.connection.strCOMPort = port;
    if (const QString host = textItem(QStringLiteral("strTCPHost"), interface); host.size() > 1)
        v.connection.strTCPHost = host;
    if (auto port = integerItem(QStringLiteral("iTCPPort"), interface))
        v.connection.iTCPPort = *port;
    // Unlike the other items, a missing bReconnect switches the choice off instead of keeping it,
    // which matches the writer leaving the item out when it is off.
    v.connection.reconnect = tagValue(QStringLiteral("bReconnect"), interface).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;

    const QString logging = tagValue(QStringLiteral("logging"), text);
    if (auto interval = integerItem(QStringLiteral("iLogInterval"), logging))
        v.logInterval = *interval;

    const QString main = tagValue(QStringLiteral("ControlForm"), text);
    if (auto left = integerItem(QStringLiteral("Left"), main))
        v.mainLeft = std::min(std::max(*left, 0), limits.screenWidth - 20);
    if (auto top = integerItem(QStringLiteral("Top"), main))
        v.mainTop = std::min(*top > 0 ? *top : 10, limits.screenHeight - limits.mainHeight);

    // The defaults are set after the main place is read, so they follow it: with mainLeft 100 and
    // mainWidth 400, the logger starts at 500, and the graph starts one main height below the main
    // window.
    v.logger = {v.mainLeft + limits.mainWidth, v.mainTop, limits.mainWidth, limits.mainHeight, false};
    v.graph = {v.mainLeft, v.mainTop + limits.mainHeight, limits.mainWidth, limits.mainHeight, false};
    // The logger's top may go down to 20 pixels above the screen bottom, but the graph's only to
    // 100 above it.
    readPlace(tagValue(QStringLiteral("LoggerForm"), text), v.logger, limits.screenHeight - 20, limits);
    readPlace(tagValue(QStringLiteral("GraphForm"), text), v.graph, limits.screenHeight - 100, limits);
    return true;
}
