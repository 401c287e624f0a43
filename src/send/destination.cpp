// SPDX-License-Identifier: MIT
#include "destination.h"

#include "encoding.h"
#include "mqtt_client.h"
#include "outside_text.h"
#include "pass.h"
#include "paths.h"
#include "serial_port.h"
#include "shown_address.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

const std::array<RdsDialect, 4> rdsDialects = {{
    {"text", "TEXT=", "RTP=", "\r\n", false, true, "+ OK", "! - NO", "PS=", false},
    {"rt1", "RT1=", "RT1+=", "\r\n", true, true, "+ OK", "! - NO", "PS=", false},
    {"plain", "RT ", "RTP ", "\n", false, false, "", "", "PS ", false},
    {"uecp", "", "", "", false, true, "", "", "", true},
}};

const char *const passwordHint = "write #, @, :, /, ? in a password as %23, %40, %3A, %2F, %3F";

namespace {

// Seconds with an optional fraction, from `lowest` up to `highest`, in
// milliseconds; -1 otherwise.
int seconds_in_ms(const QString &text, double lowest = 0.001, double highest = 86400)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds >= lowest) || seconds > highest)
        return -1;
    return int(seconds * 1000 + 0.5);
}

const RdsDialect *dialect_named(const QString &name)
{
    for (const RdsDialect &dialect : rdsDialects)
        if (name == QLatin1String(dialect.name))
            return &dialect;
    return nullptr;
}

bool is_encoder(const Destination &d)
{
    return d.kind == DestinationKind::RdsTcp || d.kind == DestinationKind::RdsUdp ||
           d.kind == DestinationKind::RdsSerial;
}

// A whole number from `lowest` to `highest`, or -1.
int number_in(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= lowest && n <= highest ? n : -1;
}

// A setting's name or value as an error quotes it: one line, and short
// enough that the line keeps its explanation.
QString shown_value(const QString &value)
{
    return first_characters(without_controls(value), 40);
}

// The first problem of a serial line's setting, or an empty string.
QString serial_error(SerialLine &line, const QString &key, const QString &value)
{
    const QString lower = value.toLower();
    if (key == QLatin1String("baud")) {
        line.baud = number_in(value, 50, 4000000);
        if (line.baud < 0)
            return QStringLiteral("baud=%1 is not a speed from 50 to 4000000")
                .arg(shown_value(value));
    } else if (key == QLatin1String("bits")) {
        line.bits = number_in(value, 5, 8);
        if (line.bits < 0)
            return QStringLiteral("bits=%1 is none of 5, 6, 7, 8").arg(shown_value(value));
    } else if (key == QLatin1String("stop")) {
        line.stopBits = number_in(value, 1, 2);
        if (line.stopBits < 0)
            return QStringLiteral("stop=%1 is neither 1 nor 2").arg(shown_value(value));
    } else if (key == QLatin1String("parity")) {
        static const QStringList names{QStringLiteral("none"), QStringLiteral("even"),
                                       QStringLiteral("odd"), QStringLiteral("mark"),
                                       QStringLiteral("space")};
        const int at = int(names.indexOf(lower));
        if (at < 0)
            return QStringLiteral("parity=%1 is none of none, even, odd, mark, space")
                .arg(shown_value(value));
        line.parity = "NEOMS"[at];
    } else if (key == QLatin1String("flow")) {
        if (lower != QLatin1String("none") && lower != QLatin1String("hardware"))
            return QStringLiteral("flow=%1 is neither none nor hardware").arg(shown_value(value));
        line.hardwareFlow = lower == QLatin1String("hardware");
    }
    return QString();
}

bool is_stream_server(const Destination &d)
{
    return d.kind == DestinationKind::Icecast || d.kind == DestinationKind::Shoutcast;
}

// The first problem of a 0-or-1 switch, or an empty string.
QString switch_error(const QString &key, const QString &value, bool &to)
{
    to = value == QLatin1String("1");
    if (value != QLatin1String("0") && value != QLatin1String("1"))
        return QStringLiteral("%1=%2 is neither 0 nor 1").arg(shown_value(key), shown_value(value));
    return QString();
}

// The settings of a destination from its query; the first problem found
// goes to `error`.
void apply_query(Destination &d, const QUrlQuery &query)
{
    const bool hook = d.kind == DestinationKind::WebHook;
    const bool json = hook || d.kind == DestinationKind::Mqtt;
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        const QString &key = item.first;
        const QString &value = item.second;
        if (key == QLatin1String("text") && !hook) {
            if (value == QLatin1String("meta"))
                d.text = DestinationText::Meta;
            else if (value == QLatin1String("rds"))
                d.text = DestinationText::Rds;
            else
                d.error = QStringLiteral("text=%1 is neither meta nor rds").arg(shown_value(value));
        } else if (key == QLatin1String("charset") && !json && d.kind != DestinationKind::Dls) {
            d.charset = codec_for_name(value);
            d.charsetNamed = true;
            if (!d.charset)
                d.error =
                    QStringLiteral("charset=%1 is not a known encoding").arg(shown_value(value));
        } else if (key == QLatin1String("dialect") && is_encoder(d)) {
            d.dialect = dialect_named(value);
            if (!d.dialect)
                d.error = QStringLiteral("dialect=%1 is none of text, rt1, plain, uecp")
                              .arg(shown_value(value));
        } else if (key == QLatin1String("timeout") && !writes_a_file(d)) {
            d.timeoutMs = seconds_in_ms(value);
            if (d.timeoutMs < 0)
                d.error =
                    QStringLiteral("timeout=%1 is not a number of seconds from 0.001 to 86400")
                        .arg(shown_value(value));
        } else if (key == QLatin1String("every")) {
            d.everyMs = seconds_in_ms(value, 0);
            if (d.everyMs != 0 && d.everyMs < 1000)
                d.error =
                    QStringLiteral("every=%1 is neither 0 nor a number of seconds from 1 to 86400")
                        .arg(shown_value(value));
        } else if (key == QLatin1String("delay")) {
            d.delayMs = seconds_in_ms(value, 0, 300);
            if (d.delayMs < 0)
                d.error = QStringLiteral("delay=%1 is not a number of seconds from 0 to 300")
                              .arg(shown_value(value));
        } else if (key == QLatin1String("min-interval")) {
            d.minIntervalMs = seconds_in_ms(value, 0);
            if (d.minIntervalMs < 0)
                d.error =
                    QStringLiteral("min-interval=%1 is not a number of seconds from 0 to 86400")
                        .arg(shown_value(value));
        } else if (key == QLatin1String("max") && is_stream_server(d)) {
            bool ok = false;
            d.maxCharacters = value.toInt(&ok);
            if (!ok || d.maxCharacters < 1)
                d.error =
                    QStringLiteral("max=%1 is not a number of characters").arg(shown_value(value));
        } else if (key == QLatin1String("rtplus") && is_encoder(d)) {
            d.error = switch_error(key, value, d.rtPlus);
        } else if (d.kind == DestinationKind::RdsSerial &&
                   QStringList{QStringLiteral("baud"), QStringLiteral("bits"),
                               QStringLiteral("stop"), QStringLiteral("parity"),
                               QStringLiteral("flow")}
                       .contains(key)) {
            d.error = serial_error(d.serial, key, value);
        } else if (is_encoder(d) && QStringList{QStringLiteral("site"), QStringLiteral("encoder"),
                                                QStringLiteral("dsn"), QStringLiteral("psn")}
                                        .contains(key)) {
            const int highest = key == QLatin1String("site")      ? 1023
                                : key == QLatin1String("encoder") ? 63
                                                                  : 255;
            const int n = number_in(value, 0, highest);
            (key == QLatin1String("site")      ? d.uecpSite
             : key == QLatin1String("encoder") ? d.uecpEncoder
             : key == QLatin1String("dsn")     ? d.dataSet
                                               : d.serviceNumber) = n;
            if (n < 0)
                d.error = QStringLiteral("%1=%2 is not a number from 0 to %3")
                              .arg(shown_value(key), shown_value(value), QString::number(highest));
        } else if (key == QLatin1String("ps") && is_encoder(d)) {
            // ps=page and a name may both be given: the name between songs.
            const bool paging = value == QLatin1String("page");
            d.ps.paging = d.ps.paging || paging;
            if (!paging)
                d.ps.name = value.trimmed();
            if (!paging && (d.ps.name.isEmpty() || d.ps.name.size() > 8))
                d.error = QStringLiteral("ps=%1 is neither page nor a name of 1 to 8 characters")
                              .arg(shown_value(value));
        } else if (key == QLatin1String("ps-seconds") && is_encoder(d)) {
            d.ps.pageMs = seconds_in_ms(value, 2, 3600);
            if (d.ps.pageMs < 0)
                d.error = QStringLiteral("ps-seconds=%1 is not a number of seconds from 2 to 3600")
                              .arg(shown_value(value));
        } else if (key == QLatin1String("dlplus") && d.kind == DestinationKind::Dls) {
            d.error = switch_error(key, value, d.dlPlus);
        } else if (key == QLatin1String("cafile") && d.kind == DestinationKind::Mqtt &&
                   d.url.scheme() == QLatin1String("mqtts")) {
            // Taken with the broker's address, in the station's folder: the
            // watcher of a group runs in the folder it was started in.
        } else if (key == QLatin1String("sid") && d.kind == DestinationKind::Shoutcast) {
            bool ok = false;
            d.streamId = value.toInt(&ok);
            if (!ok || d.streamId < 1)
                d.error = QStringLiteral("sid=%1 is not a stream number").arg(shown_value(value));
        } else if (!hook) {
            d.error = QStringLiteral("%1= means nothing for this kind of destination")
                          .arg(shown_value(key));
        }
        if (!d.error.isEmpty())
            return;
    }
    const bool uecpAsked = query.hasQueryItem(QStringLiteral("site")) ||
                           query.hasQueryItem(QStringLiteral("encoder")) ||
                           query.hasQueryItem(QStringLiteral("dsn")) ||
                           query.hasQueryItem(QStringLiteral("psn"));
    if (uecpAsked && d.dialect && !d.dialect->uecp)
        d.error = QStringLiteral("site=, encoder=, dsn= and psn= are for dialect=uecp");
    else if (query.hasQueryItem(QStringLiteral("ps-seconds")) && !d.ps.paging)
        d.error = QStringLiteral("ps-seconds= is for ps=page");
    // A switch that would change nothing is refused rather than kept
    // silently: the station would believe its receivers get the tags.
    else if (d.rtPlus && d.dialect && d.dialect->uecp)
        d.error = QStringLiteral("rtplus=1 is for the text dialects: RT+ is not sent in UECP "
                                 "frames");
}

// A serial encoder: "rds+serial:PORT", a query after "?".
void parse_serial(Destination &d, const QString &value, const QString &scheme)
{
    d.kind = DestinationKind::RdsSerial;
    const int query = int(value.indexOf(QLatin1Char('?')));
    d.path = QUrl::fromPercentEncoding(
        value.mid(scheme.size() + 1, query < 0 ? -1 : query - scheme.size() - 1).toUtf8());
    d.url.setScheme(scheme);
    d.url.setPath(d.path);
    if (query >= 0)
        d.url.setQuery(value.mid(query + 1));
    if (d.path.isEmpty() || d.path.startsWith(QLatin1String("//")))
        d.error = QStringLiteral("names no port (rds+serial:COM3 or rds+serial:/dev/ttyUSB0)");
}

// The host of a URL that cannot be parsed, as far as it can be told: what
// follows the last "@" of its authority, up to a port, path or query. What
// stands before that "@" (user and password) is never part of it.
QString host_as_written(const QString &value)
{
    const int start = int(value.indexOf(QLatin1String("://")));
    QString rest = start < 0 ? QString() : value.mid(start + 3);
    rest = rest.mid(rest.lastIndexOf(QLatin1Char('@')) + 1);
    int end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char(':') &&
           rest.at(end) != QLatin1Char('/') && rest.at(end) != QLatin1Char('?') &&
           rest.at(end) != QLatin1Char('#'))
        ++end;
    return rest.left(end);
}

// Makes `d` shown by its scheme (when it is one) and its host as written
// alone: for a value whose parts cannot be told apart, where any other part
// may hold the password.
void show_by_host(Destination &d, const QString &value, const QString &scheme)
{
    d.url = QUrl();
    static const QRegularExpression schemeName(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    if (schemeName.match(scheme).hasMatch())
        d.url.setScheme(scheme);
    d.url.setHost(host_as_written(value), QUrl::StrictMode);
    d.shownByHost = true;
}

// A file destination: "file:PATH" or "dls:PATH", a query after "?".
void parse_file(Destination &d, const QString &value, const QString &scheme, const QString &folder)
{
    d.kind = scheme == QLatin1String("dls") ? DestinationKind::Dls : DestinationKind::File;
    const int query = int(value.indexOf(QLatin1Char('?')));
    QString path = QUrl::fromPercentEncoding(
        value.mid(scheme.size() + 1, query < 0 ? -1 : query - scheme.size() - 1).toUtf8());
    if (path.startsWith(QLatin1String("//")) && !path.startsWith(QLatin1String("///"))) {
        // Files are local: "file://HOST/..." names another machine (or a
        // user and password), which is not used, nor shown.
        d.url.setScheme(scheme);
        d.url.setHost(host_as_written(value), QUrl::StrictMode);
        d.shownByHost = true;
        d.error = QStringLiteral("names a host: write %1:/PATH (or %1:C:/PATH)").arg(scheme);
        return;
    }
    if (path.startsWith(QLatin1String("//")))
        path.remove(0, 2); // "file:///srv/x": an empty host
    if (path.startsWith(QLatin1Char('/')) && path.size() > 2 && path.at(2) == QLatin1Char(':'))
        path.remove(0, 1); // "file:///C:/x"
    d.path = path_in_folder(folder, path);
    d.url.setScheme(scheme);
    d.url.setPath(path);
    if (query >= 0)
        d.url.setQuery(value.mid(query + 1));
    if (path.isEmpty())
        d.error = QStringLiteral("names no file (%1:PATH)").arg(scheme);
    // DAB+ labels are UTF-8 and in Latin letters unless text=meta; a file
    // for feeders is in the RDS text and the locale encoding by default.
    d.text = DestinationText::Rds;
    d.charset = d.kind == DestinationKind::Dls ? QTextCodec::codecForName("UTF-8") : nullptr;
    d.maxCharacters = d.kind == DestinationKind::Dls ? dynamicLabelLength : 0;
}

// A value written with {TAG} fields in its query: the braces percent-encoded
// so that it parses as a URL (the fields are taken from the text as written).
QString braces_encoded(QString value)
{
    return value.replace(QLatin1Char('{'), QLatin1String("%7B"))
        .replace(QLatin1Char('}'), QLatin1String("%7D"));
}

void parse_templates(Destination &d, const SendSetting &setting)
{
    struct {
        TextTemplate *parsed;
        const QString *written;
        QString name;
    } templates[] = {{&d.textTemplate, &setting.textTemplate, setting.tag + QStringLiteral("TEXT")},
                     {&d.idleTemplate, &setting.idleTemplate, QStringLiteral("its idle text")}};
    for (const auto &t : templates) {
        *t.parsed = parse_template(*t.written);
        if (!t.parsed->error.isEmpty() && d.error.isEmpty())
            d.error = t.name + QLatin1Char(' ') + t.parsed->error;
    }
}

// Whether an "@" stands after the URL's authority, in its path, query or
// fragment: what a password holding "/", "?" or "#" gives, whose tail then
// reads as a path, query or fragment.
bool at_sign_past_authority(const QString &value)
{
    const int start = int(value.indexOf(QLatin1String("://")));
    if (start < 0)
        return false;
    int end = start + 3;
    while (end < value.size() && value.at(end) != QLatin1Char('/') &&
           value.at(end) != QLatin1Char('?') && value.at(end) != QLatin1Char('#'))
        ++end;
    return value.indexOf(QLatin1Char('@'), end) >= 0;
}

// The port a URL names when it is none (0, or past 65535): Qt then reads
// no host at all, and the password hint would mislead.
std::optional<QString> impossible_port(const QString &value)
{
    const int start = int(value.indexOf(QLatin1String("://")));
    static const QRegularExpression port(QStringLiteral("^[^/?#]*:(\\d+)(?:[/?#]|$)"));
    const QRegularExpressionMatch match = port.match(value.mid(start + 3));
    if (start < 0 || !match.hasMatch())
        return std::nullopt;
    bool fits = false;
    const int number = match.captured(1).toInt(&fits);
    if (fits && number >= 1 && number <= 65535)
        return std::nullopt;
    return match.captured(1);
}

// The first character that no URL may hold as written (a blank, a "%"
// that starts no %XX, "|", a quote) and how to write it, or nothing: Qt
// then reads no host at all, and "not a URL with a host" would send the
// station looking in the wrong place. Where a password may stand the
// character itself is not named. From `fieldsFrom`
// on (a query with {TAG} fields), braces are fields.
std::optional<QString> unwritable_character(const QString &value, int fieldsFrom)
{
    // A password holding a "/" written as it is ends at an "@" past the
    // path's start: anything before the last "@" may be the password's.
    const int authority = int(value.indexOf(QLatin1String("://")));
    const int userInfoEnd = authority >= 0 ? int(value.lastIndexOf(QLatin1Char('@'))) : -1;
    const auto is_hex = [&value](int at) {
        return at < value.size() && QStringLiteral("0123456789abcdefABCDEF").contains(value.at(at));
    };
    for (int at = 0; at < value.size(); ++at) {
        const QChar c = value.at(at);
        const bool field =
            fieldsFrom >= 0 && at > fieldsFrom && (c == QLatin1Char('{') || c == QLatin1Char('}'));
        QString wrong; // what the character is and how to write it; empty when it may stand
        if (c == QLatin1Char(' '))
            wrong = QStringLiteral("a blank at character %1 (write it as %20)");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            wrong = QStringLiteral("a line break, tab or other control character at character "
                                   "%1: write the URL on one line");
        else if (c == QLatin1Char('%') && !(is_hex(at + 1) && is_hex(at + 2)))
            wrong = QStringLiteral("a \"%\" at character %1 that starts no %XX (write it as %25)");
        else if (!field && c.unicode() < 0x80 && QStringLiteral("\"<>\\^`{|}").contains(c))
            wrong = (c == QLatin1Char('"') ? QStringLiteral("a double quote")
                                           : QLatin1Char('"') + QString(c) + QLatin1Char('"')) +
                    QStringLiteral(" at character %1, which a URL cannot hold as it is (write "
                                   "it as %") +
                    QString::number(c.unicode(), 16).toUpper() + QLatin1Char(')');
        if (wrong.isEmpty())
            continue;
        if (authority >= 0 && at > authority && at < userInfoEnd)
            wrong = QStringLiteral("at character %1 a character that a URL cannot hold as it is "
                                   "(write it as %XX, its code in hexadecimal)");
        return QStringLiteral("holds ") +
               wrong.replace(QLatin1String("%1"), QString::number(at + 1));
    }
    return std::nullopt;
}

// A destination reached over the network (SCHEME://HOST...): its kind and
// the defaults of that kind. False when the URL cannot be read far enough
// for its query to mean anything.
bool parse_network(Destination &d, const QString &value, const QString &scheme,
                   const QString &folder)
{
    const int query = int(value.indexOf(QLatin1Char('?')));
    const bool fields = query >= 0 && value.indexOf(QLatin1Char('{'), query) >= 0;
    d.url = QUrl(fields ? value.left(query) + braces_encoded(value.mid(query)) : value,
                 QUrl::StrictMode);
    // A web hook may carry an "@" in its query (an e-mail address); it is
    // then shown by its host alone. Elsewhere it is a password's tail.
    const bool strayAt = at_sign_past_authority(value);
    const bool hook = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!d.url.isValid() || d.url.host().isEmpty() || (strayAt && !hook)) {
        show_by_host(d, value, scheme);
        d.error = QStringLiteral("is not a URL with a host");
        // With an "@" past the authority, the "port" may be the head of
        // a password holding a "/", and is not named.
        const std::optional<QString> port = impossible_port(value);
        if (port && !strayAt)
            d.error = QStringLiteral("names the port %1: a port is 1 to 65535").arg(*port);
        else if (const std::optional<QString> character =
                     unwritable_character(value, fields ? query : -1))
            d.error = *character;
        else if (value.contains(QLatin1Char('@')))
            d.error += QStringLiteral(" (%1)").arg(QLatin1String(passwordHint));
        return false;
    }
    d.shownByHost = strayAt;
    if (scheme == QLatin1String("icecast")) {
        d.kind = DestinationKind::Icecast;
        if (d.url.path().size() < 2)
            d.error = QStringLiteral("names no mount (icecast://USER:PASSWORD@HOST:PORT/MOUNT)");
    } else if (scheme == QLatin1String("shoutcast")) {
        d.kind = DestinationKind::Shoutcast;
    } else if (scheme == QLatin1String("rds+tcp")) {
        d.kind = DestinationKind::RdsTcp;
    } else if (scheme == QLatin1String("rds+udp")) {
        d.kind = DestinationKind::RdsUdp;
    } else if (scheme == QLatin1String("mqtt") || scheme == QLatin1String("mqtts")) {
        d.kind = DestinationKind::Mqtt;
        const BrokerAddress broker = broker_address(d.url, folder);
        d.topic = broker.topic;
        d.caFile = broker.caFile;
        d.error = broker.error;
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        d.kind = DestinationKind::WebHook;
        if (fields) {
            d.queryTemplate = parse_template(value.mid(query + 1), false);
            if (!d.queryTemplate.error.isEmpty())
                d.error = QStringLiteral("its query ") + d.queryTemplate.error;
        }
    } else {
        // A scheme not written as one ("//icecast") leaves Qt reading
        // the user and password as a path, which would be shown.
        if (d.url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
            show_by_host(d, value, scheme);
        d.error =
            QStringLiteral("has the scheme \"%1\", which is none of icecast, shoutcast, "
                           "rds+tcp, rds+udp, rds+serial, http, https, file, dls, mqtt, mqtts")
                .arg(scheme);
        return false;
    }
    // Everything from a "#" on is the URL's fragment, which no peer but
    // a browser reads: "ps=HITS#1" would name "HITS", silently.
    if (d.error.isEmpty() && d.url.hasFragment() && !hook)
        d.error = QStringLiteral("holds a \"#\" at character %1, which ends the address "
                                 "there (write it as %23)")
                      .arg(value.indexOf(QLatin1Char('#')) + 1);
    if (is_encoder(d)) {
        d.text = DestinationText::Rds;
        d.dialect = &rdsDialects[0];
        // What encoders map to the RDS character set.
        d.charset = QTextCodec::codecForName("ISO-8859-1");
        d.maxCharacters = radioTextLength;
        if (d.url.port() < 1)
            d.error = QStringLiteral("names no port");
    } else {
        d.charset = QTextCodec::codecForName("UTF-8");
    }
    if (is_stream_server(d)) {
        // A server that restarts forgets the title; sent again twice a
        // minute, a listener never sees it empty for long.
        d.everyMs = 30000;
        d.maxCharacters = streamTitleLength;
    }
    return true;
}

} // namespace

Destination parse_destination(const SendSetting &setting, const QString &folder)
{
    Destination d;
    d.tag = setting.tag;
    const QString value = setting.url.trimmed();
    const QString scheme = value.left(value.indexOf(QLatin1Char(':'))).toLower();
    if (scheme == QLatin1String("file") || scheme == QLatin1String("dls")) {
        parse_file(d, value, scheme, folder);
    } else if (scheme == QLatin1String("rds+serial")) {
        parse_serial(d, value, scheme);
        d.text = DestinationText::Rds;
        d.dialect = &rdsDialects[0];
        d.charset = QTextCodec::codecForName("ISO-8859-1");
        d.maxCharacters = radioTextLength;
    } else if (!parse_network(d, value, scheme, folder)) {
        return d;
    }
    if (d.error.isEmpty())
        apply_query(d, QUrlQuery(d.url));
    if (d.error.isEmpty())
        parse_templates(d, setting);
#ifndef NOWPLAYING_SERIAL
    // After its settings' own problems, which a station fixes all the same.
    if (d.error.isEmpty() && d.kind == DestinationKind::RdsSerial && !system_serial_ports())
        d.error = QStringLiteral("serial ports are not in this build (Qt SerialPort was not "
                                 "found when it was built)");
#endif
    return d;
}

Destination parse_destination(const QString &tag, const QString &value, const QString &folder)
{
    return parse_destination(SendSetting{tag, value, QString(), QString()}, folder);
}

bool gets_whole_now_playing(const Destination &destination)
{
    return destination.kind == DestinationKind::WebHook ||
           destination.kind == DestinationKind::Mqtt;
}

QString tls_problem(const BrokerAddress &broker)
{
    if (!broker.tls)
        return QString();
    if (!MqttClient::tls_available())
        return QStringLiteral("needs TLS, which this build does not have");
    QFile file(broker.caFile);
    if (!broker.caFile.isEmpty() && !file.open(QIODevice::ReadOnly))
        return QStringLiteral("names a CA file that cannot be read (%1: %2), so TLS cannot be set "
                              "up and nothing is sent in clear")
            .arg(QDir::toNativeSeparators(broker.caFile), file.errorString());
    return QString();
}

BrokerAddress broker_address(const QUrl &url, const QString &folder)
{
    BrokerAddress broker;
    broker.tls = url.scheme() == QLatin1String("mqtts");
    broker.host = url.host();
    broker.port = url.port(broker.tls ? 8883 : 1883);
    broker.user = url.userName();
    broker.password = url.password();
    broker.topic = url.path(QUrl::FullyDecoded).mid(1);
    const QString caFile =
        QUrlQuery(url).queryItemValue(QStringLiteral("cafile"), QUrl::FullyDecoded);
    broker.caFile = path_in_folder(folder, caFile);
    if (!MqttClient::available())
        broker.error = QStringLiteral("needs MQTT, which this build does not have");
    else if (broker.topic.isEmpty() && !url.hasFragment())
        broker.error = QStringLiteral("names no topic (%1://HOST:PORT/TOPIC)").arg(url.scheme());
    // A # is read as the URL's fragment and would silently leave the topic
    // cut before it ("studio/#" would be "studio/"); a wildcard is no one
    // studio's topic either way.
    else if (url.hasFragment() || broker.topic.contains(QLatin1Char('+')) ||
             broker.topic.contains(QLatin1Char('#')))
        broker.error = QStringLiteral("names a topic with a wildcard (+ or #): it takes one topic, "
                                      "one studio's, written out in full");
    // The client library takes the topic as a C string: "a%00b" would be
    // published to "a", another station's topic perhaps.
    else if (std::any_of(broker.topic.begin(), broker.topic.end(),
                         [](QChar c) { return c.category() == QChar::Other_Control; }))
        broker.error = QStringLiteral("names a topic with a control character (%00 to %1F), "
                                      "which MQTT does not carry");
    else
        broker.error = tls_problem(broker);
    return broker;
}

MqttClient::Options client_options(const BrokerAddress &broker)
{
    MqttClient::Options options;
    options.host = broker.host;
    options.port = broker.port;
    options.user = broker.user;
    options.password = broker.password;
    options.tls = broker.tls;
    options.caFile = broker.caFile;
    return options;
}

FollowSource follow_source(const QString &value, const QString &folder)
{
    FollowSource source;
    // Read as a destination would be, for the same rules on what is shown.
    QUrl url(value, QUrl::StrictMode);
    QUrlQuery query(url);
    const QString idleAfter = query.queryItemValue(QStringLiteral("idle-after"));
    query.removeAllQueryItems(QStringLiteral("idle-after"));
    url.setQuery(query);
    const Destination d = parse_destination(
        QStringLiteral("FOLLOW"), url.isValid() ? url.toString(QUrl::FullyEncoded) : value, folder);
    source.shown = shown_url(d);
    source.error = d.error;
    if (source.error.isEmpty() && d.kind != DestinationKind::Mqtt)
        source.error = QStringLiteral("is not an mqtt:// or mqtts:// URL");
    if (source.error.isEmpty())
        source.broker = broker_address(d.url, folder);
    if (!idleAfter.isEmpty()) {
        source.idleAfterMs = seconds_in_ms(idleAfter, 0);
        if (source.idleAfterMs < 0 && source.error.isEmpty())
            source.error =
                QStringLiteral("idle-after=%1 is not a number of seconds").arg(idleAfter);
    }
    return source;
}

std::vector<Destination> destinations_of(const std::vector<SendSetting> &settings,
                                         const QString &folder, const QStringList &inputs)
{
    std::vector<Destination> destinations;
    const auto writes_file = [](const Destination &d) {
        return d.error.isEmpty() && writes_a_file(d);
    };
    for (const SendSetting &setting : settings) {
        Destination d = parse_destination(setting, folder);
        // A device (NUL, /dev/null) takes any number of writers.
        const bool file = writes_file(d) && !is_device_name(d.path) &&
                          !(QFileInfo::exists(d.path) && !QFileInfo(d.path).isFile());
        const QString shownPath = QDir::toNativeSeparators(d.path);
        for (const QString &input : inputs)
            if (file && d.error.isEmpty() && one_file(d.path, input))
                d.error = QStringLiteral("writes %1, which the station reads")
                              .arg(QDir::toNativeSeparators(input));
        for (const Destination &earlier : destinations)
            if (file && d.error.isEmpty() && writes_file(earlier) && one_file(d.path, earlier.path))
                d.error = QStringLiteral("writes %1, which %2 writes too: each would overwrite "
                                         "the other's text")
                              .arg(shownPath, earlier.tag);
        for (const Destination &earlier : destinations)
            if (d.kind == DestinationKind::RdsSerial && d.error.isEmpty() &&
                earlier.kind == DestinationKind::RdsSerial && earlier.error.isEmpty() &&
                one_file(d.path, earlier.path))
                d.error = QStringLiteral("uses the port %1, which %2 uses too: a port is opened "
                                         "by one at a time")
                              .arg(QDir::toNativeSeparators(d.path), earlier.tag);
        destinations.push_back(d);
    }
    return destinations;
}

void refuse_followed_topic(std::vector<Destination> &destinations, const FollowSource &source)
{
    for (Destination &d : destinations) {
        if (d.kind != DestinationKind::Mqtt || !d.error.isEmpty())
            continue;
        const BrokerAddress broker = broker_address(d.url);
        if (broker.host.compare(source.broker.host, Qt::CaseInsensitive) == 0 &&
            broker.port == source.broker.port && broker.topic == source.broker.topic)
            d.error = QStringLiteral("publishes to the topic this site follows (FOLLOW), where "
                                     "it would replace the studio's text for every site");
    }
}

bool writes_a_file(const Destination &d)
{
    return d.kind == DestinationKind::File || d.kind == DestinationKind::Dls;
}

QString shown_url(const Destination &destination)
{
    if (destination.shownByHost)
        return (destination.url.scheme().isEmpty()
                    ? QString()
                    : destination.url.scheme() + QStringLiteral("://")) +
               destination.url.host();
    if (destination.kind == DestinationKind::File || destination.kind == DestinationKind::Dls) {
        // A file's path as written (C:\Эфир\dls.txt), not as a URL spells it.
        QUrl query(QStringLiteral("file://x/"));
        query.setQuery(destination.url.query());
        const QString shownQuery = shown_address(query);
        return within_utf8_bytes(destination.url.scheme() + QLatin1Char(':') +
                                     destination.url.path(QUrl::FullyDecoded) +
                                     shownQuery.mid(shownQuery.indexOf(QLatin1Char('?')) < 0
                                                        ? shownQuery.size()
                                                        : shownQuery.indexOf(QLatin1Char('?'))),
                                 longestShownAddressBytes);
    }
    return shown_address(destination.url);
}
