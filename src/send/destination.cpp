// SPDX-License-Identifier: MIT
#include "destination.h"

#include "encoding.h"

#include <QTextCodec>
#include <QUrlQuery>

const std::array<RdsDialect, 3> rdsDialects = {{
    {"text", "TEXT=", "RTP=", "\r\n", false, true, "+ OK", "! - NO"},
    {"rt1", "RT1=", "RT1+=", "\r\n", true, true, "+ OK", "! - NO"},
    {"plain", "RT ", "RTP ", "\n", false, false, "", ""},
}};

namespace {

// Seconds with an optional fraction, from a millisecond up to a day, in
// milliseconds; -1 otherwise.
int seconds_in_ms(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds >= 0.001) || seconds > 86400)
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

// The settings of a destination from its query; the first problem found
// goes to `error`.
void apply_query(Destination &d, const QUrlQuery &query)
{
    const bool rds = d.kind == DestinationKind::RdsTcp || d.kind == DestinationKind::RdsUdp;
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        const QString &key = item.first;
        const QString &value = item.second;
        if (key == QLatin1String("text") && d.kind != DestinationKind::WebHook) {
            if (value == QLatin1String("meta"))
                d.text = DestinationText::Meta;
            else if (value == QLatin1String("rds"))
                d.text = DestinationText::Rds;
            else
                d.error = QStringLiteral("text=%1 is neither meta nor rds").arg(value);
        } else if (key == QLatin1String("charset") && d.kind != DestinationKind::WebHook) {
            d.charset = codec_for_name(value);
            d.charsetNamed = true;
            if (!d.charset)
                d.error = QStringLiteral("charset=%1 is not a known encoding").arg(value);
        } else if (key == QLatin1String("dialect") && rds) {
            d.dialect = dialect_named(value);
            if (!d.dialect)
                d.error = QStringLiteral("dialect=%1 is none of text, rt1, plain").arg(value);
        } else if (key == QLatin1String("timeout")) {
            d.timeoutMs = seconds_in_ms(value);
            if (d.timeoutMs < 0)
                d.error = QStringLiteral("timeout=%1 is not a number of seconds").arg(value);
        } else if (key == QLatin1String("every")) {
            d.everyMs = seconds_in_ms(value);
            if (d.everyMs < 1000)
                d.error = QStringLiteral("every=%1 is not a number of seconds from 1").arg(value);
        } else if (key == QLatin1String("rtplus") && rds) {
            d.rtPlus = value == QLatin1String("1");
            if (value != QLatin1String("0") && value != QLatin1String("1"))
                d.error = QStringLiteral("rtplus=%1 is neither 0 nor 1").arg(value);
        } else if (key == QLatin1String("sid") && d.kind == DestinationKind::Shoutcast) {
            bool ok = false;
            d.streamId = value.toInt(&ok);
            if (!ok || d.streamId < 1)
                d.error = QStringLiteral("sid=%1 is not a stream number").arg(value);
        } else if (d.kind != DestinationKind::WebHook) {
            d.error = QStringLiteral("%1= means nothing for this kind of destination").arg(key);
        }
        if (!d.error.isEmpty())
            return;
    }
}

} // namespace

Destination parse_destination(const QString &tag, const QString &value)
{
    Destination d;
    d.tag = tag;
    d.url = QUrl(value.trimmed(), QUrl::StrictMode);
    const QString scheme = d.url.scheme();
    if (!d.url.isValid() || d.url.host().isEmpty()) {
        d.error = QStringLiteral("is not a URL with a host");
        return d;
    }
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
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        d.kind = DestinationKind::WebHook;
    } else {
        d.error = QStringLiteral("has the scheme \"%1\", which is none of icecast, shoutcast, "
                                 "rds+tcp, rds+udp, http, https")
                      .arg(scheme);
        return d;
    }
    const bool rds = d.kind == DestinationKind::RdsTcp || d.kind == DestinationKind::RdsUdp;
    if (rds) {
        d.text = DestinationText::Rds;
        d.dialect = &rdsDialects[0];
        // What encoders map to the RDS character set.
        d.charset = QTextCodec::codecForName("ISO-8859-1");
        if (d.url.port() < 1)
            d.error = QStringLiteral("names no port");
    } else {
        d.charset = QTextCodec::codecForName("UTF-8");
    }
    if (d.error.isEmpty())
        apply_query(d, QUrlQuery(d.url));
    return d;
}

std::vector<Destination> destinations_of(const std::vector<SendSetting> &settings)
{
    std::vector<Destination> destinations;
    for (const SendSetting &setting : settings)
        destinations.push_back(parse_destination(setting.tag, setting.url));
    return destinations;
}

QString shown_url(const Destination &destination)
{
    QUrl url = destination.url;
    url.setPassword(QString());
    if (url.userName().isEmpty())
        url.setUserInfo(QString());
    QUrlQuery query(url);
    // Shoutcast's own way of writing the password.
    if (query.hasQueryItem(QStringLiteral("pass"))) {
        query.removeAllQueryItems(QStringLiteral("pass"));
        url.setQuery(query);
    }
    return url.toString();
}
