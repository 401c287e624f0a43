// SPDX-License-Identifier: MIT
// What a site takes from its studio's topic (the message), with a site's
// template, through to the bytes each kind of destination gets, in process
// and without a network. Checked: no crash, no hang; no control character
// and no line end in any destination's text (an encoder's command ends with
// its own line end and has none before it; a file and a label hold none; a
// stream server's and a web hook's values hold none once decoded); and no
// password or secret of the destinations' addresses in any shown string.
#include "destination.h"
#include "fuzz_input.h"
#include "now_playing_message.h"
#include "on_air_text.h"
#include "send_request.h"
#include "sent_text.h"
#include "transliteration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool property, const char *what, const QString &where)
{
    if (property)
        return;
    std::fprintf(stderr, "%s: \"%s\"\n", what, where.toUtf8().constData());
    std::abort();
}

bool clean(const QString &text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return is_control(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// Secrets of the addresses below, none of which may ever be shown.
const char *const secrets[] = {"s3cretPW", "TOK123xyz", "LISTKEY9", "Xk9aB3cD4eF5gH6iJ7k"};

QStringList destinations()
{
    return {QStringLiteral("rds+tcp://127.0.0.1:1024?rtplus=1"),
            QStringLiteral("rds+udp://127.0.0.1:1024?dialect=rt1&rtplus=1"),
            QStringLiteral("file:/srv/np/feed.txt"),
            QStringLiteral("dls:/srv/np/dls.txt?dlplus=1"),
            QStringLiteral("icecast://source:s3cretPW@127.0.0.1:8000/live"),
            QStringLiteral("shoutcast://:s3cretPW@127.0.0.1:8000/"),
            QStringLiteral("https://hooks.example/T0001/B0002/Xk9aB3cD4eF5gH6iJ7k?token=TOK123xyz"),
            QStringLiteral("https://np.example/set?key=LISTKEY9&t={NAME}&a={ARTIST}"),
            QStringLiteral("mqtt://site:s3cretPW@127.0.0.1:1883/site/np")};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = split_parts(data, size, 3);
    const FollowedMessage read = read_now_playing(parts[0]);
    check(clean(read.refusal), "a refusal with a control character", read.refusal);
    if (!read.onAir)
        return 0;
    const OnAirText onAir = site_text(*read.onAir, usual_russian_letters(), QStringLiteral(" - "),
                                      QStringLiteral(" / "));
    const QString textTemplate = to_text(parts[1]), idle = to_text(parts[2]);
    // What the message and the templates write themselves, as they are
    // shown (control characters dropped, which may join what stood on
    // either side): a secret written there is their own text.
    static const QRegularExpression controls(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]"));
    const QString written =
        QString(onAir.artist + onAir.title + onAir.document + textTemplate + idle).remove(controls);
    for (const QString &url : destinations()) {
        const Destination d = parse_destination(SendSetting{"SEND1", url, textTemplate, idle});
        if (!d.error.isEmpty())
            continue;
        const SentText sent = sent_text(d, onAir);
        const SendRequest request = send_request(d, sent, onAir, "id");
        check(clean(sent.text), "a control character in the text", sent.text);
        for (const QByteArray &command : request.commands) {
            const QByteArray end = d.dialect->lineEnd;
            check(command.endsWith(end), "a command without its line end", url);
            const QString body = QString::fromLatin1(command.chopped(end.size()));
            check(clean(body), "a line end or control character inside a command", body);
        }
        if (d.kind == DestinationKind::File)
            check(clean(QString::fromUtf8(request.fileBytes)), "a control character in a file",
                  url);
        if (d.kind == DestinationKind::Dls) {
            const QByteArray label = request.fileBytes.left(request.fileBytes.indexOf("\n#####"));
            check(clean(QString::fromUtf8(label)), "a control character in a label", url);
        }
        for (const auto &item : QUrlQuery(request.url).queryItems(QUrl::FullyDecoded))
            check(clean(item.second), "a control character in a query value", item.second);
        if (!request.body.isEmpty()) {
            const QJsonObject json = QJsonDocument::fromJson(request.body).object();
            for (const char *key : {"artist", "title", "meta", "rds", "text"})
                check(clean(json.value(QLatin1String(key)).toString()),
                      "a control character in the JSON", json.value(QLatin1String(key)).toString());
        }
        for (const QString &shown : {shown_url(d), request.shown}) {
            check(clean(shown), "a control character in a shown string", shown);
            for (const char *secret : secrets)
                check(!shown.contains(QLatin1String(secret)) ||
                          written.contains(QLatin1String(secret)),
                      "a secret shown", shown);
        }
    }
    return 0;
}
