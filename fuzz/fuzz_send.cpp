// SPDX-License-Identifier: MIT
// What a station writes for sending (a destination's URL, its template and
// idle text) and the document, through to the request the destination gets,
// in process and without a network. Checked: no crash, no hang, and no
// shown URL, text shown in the log or log line that holds any part of the
// URL's password that is not written elsewhere in the input.
#include "destination.h"
#include "document_fields.h"
#include "fuzz_input.h"
#include "send_request.h"
#include "sent_text.h"
#include "transliteration.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

// Aborts when `property` is false, saying what leaked where.
void check(bool property, const QString &piece = {}, const QString &line = {})
{
    if (property)
        return;
    std::fprintf(stderr, "leaked \"%s\" in \"%s\"\n", piece.toUtf8().constData(),
                 line.toUtf8().constData());
    std::abort();
}

// Where the password stands in a URL written "scheme://user:password@...":
// between the first ":" after a user name and the last "@" (the first, for
// a web hook that has another "@" in its query); a start of -1 when there
// is none.
QPair<int, int> password_span(const QString &url, bool firstAt)
{
    const int start = int(url.indexOf(QLatin1String("://")));
    const int at = int(firstAt ? url.indexOf(QLatin1Char('@')) : url.lastIndexOf(QLatin1Char('@')));
    const int colon = int(url.indexOf(QLatin1Char(':'), start + 3));
    if (start < 0 || start != url.indexOf(QLatin1Char(':')) || at < 0 || colon < 0 || colon > at)
        return {-1, 0};
    static const QRegularExpression userName(QStringLiteral("^[^/?#@]*$"));
    if (!userName.match(url.mid(start + 3, colon - start - 3)).hasMatch())
        return {-1, 0};
    return {colon + 1, at - colon - 1};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = split_parts(data, size, 4);
    const QString url = to_text(parts[0]), text = to_text(parts[1]), idle = to_text(parts[2]);
    const QString document = to_text(parts[3]);
    const Destination d = parse_destination(SendSetting{"SEND1", url, text, idle});
    const QString artist = field_value(document, "ARTIST"), title = field_value(document, "NAME");
    const QString letters = usual_russian_letters();
    const LatinForms latin = latin_forms(artist, title, letters);
    const OnAirText onAir{artist,
                          title,
                          transliterate(artist, letters),
                          latin_title(title, letters),
                          " - ",
                          " - ",
                          meta_text(artist, " - ", title),
                          rds_text(latin, " - "),
                          QDateTime::currentDateTime(),
                          document,
                          letters};
    const QString shown = shown_url(d);
    QStringList said = {shown, d.error};
    if (d.error.isEmpty()) {
        const SentText sent = sent_text(d, onAir);
        const SendRequest request = send_request(d, sent, onAir, "id");
        said << request.shown;
        check(d.maxCharacters <= 0 || character_count(sent.text) <= d.maxCharacters);
        rt_plus_tags(sent);
    }
    // A URL whose parts cannot be told apart is shown by its scheme and
    // host alone.
    static const QRegularExpression hostAlone(QStringLiteral("^([a-z][a-z0-9+.-]*://)?[^/?#@]*$"));
    check(!d.shownByHost || hostAlone.match(shown).hasMatch(), shown);
    // A log line: tag, shown URL, what was sent and why it failed.
    const QString line = said.join(QLatin1Char(' '));
    // What the input has outside the password, and what the program writes
    // of its own.
    // A template's and a document's control characters are dropped, which
    // may join what stood on either side of them.
    static const QRegularExpression controls(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]"));
    const QString elsewhere =
        text + idle + QString(text).remove(controls) + ' ' + QString(idle).remove(controls) + ' ' +
        document + QString(document).remove(controls) + url.left(url.indexOf(QLatin1Char(':'))) +
        QLatin1String(passwordHint) +
        // The schemes an unknown one is told about are the program's text.
        QLatin1String(" icecast shoutcast rds+serial https mqtts dls file");
    // A web hook that parses keeps its first "@" as the end of the password;
    // a URL that does not parse is shown by what follows its last "@".
    const QString scheme = url.left(url.indexOf(QLatin1Char(':'))).toLower();
    const bool unparsed = d.error.startsWith(QLatin1String("is not a URL")) ||
                          d.error.startsWith(QLatin1String("holds ")) ||
                          d.error.startsWith(QLatin1String("names the port"));
    const bool parsedHook = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                            d.shownByHost && !unparsed;
    const QPair<int, int> span = password_span(url, parsedHook);
    const QString written = url.mid(span.first, span.second);
    // The host after the password, as Qt writes it: "12" is shown as the
    // address "0.0.0.12", which is the program's own text, not the password's.
    static const QRegularExpression hostEnd(QStringLiteral("[:/?#]"));
    const QString after = url.mid(span.first + span.second + 1);
    QUrl host;
    host.setHost(after.left(int(after.indexOf(hostEnd))).trimmed());
    const QString rest =
        url.left(span.first) + url.mid(span.first + span.second) + ' ' + host.host();
    const QStringList forms =
        span.first < 0 ? QStringList()
                       : QStringList{written, QUrl::fromPercentEncoding(written.toUtf8())};
    for (const QString &password : forms) {
        for (int i = 0; i + 5 <= password.size(); ++i) {
            // Five characters, none of the ones that join a URL's parts
            // (which the program writes itself); host names are shown in
            // lower case, so compared without case.
            const QString piece = password.mid(i, 5);
            const Qt::CaseSensitivity any = Qt::CaseInsensitive;
            if (piece.contains(QRegularExpression(QStringLiteral("[:/@?#&=]"))) ||
                rest.contains(piece, any) || elsewhere.contains(piece, any) ||
                QString::fromLatin1(QUrl::toPercentEncoding(elsewhere)).contains(piece, any))
                continue;
            check(!line.contains(piece, any), piece, line);
        }
    }
    return 0;
}
