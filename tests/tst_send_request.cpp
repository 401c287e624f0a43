// SPDX-License-Identifier: MIT
// Destinations as settings.txt names them, and the exact request each gets
// for a pass: stream servers, RDS encoder dialects, RT+ tags, web hooks,
// and how their answers are judged.
#include "send_request.h"
#include "verdict.h"

#include <QtTest>

namespace {

OnAirText on_air(const QString &artist, const QString &title)
{
    // The texts as a pass makes them from these values.
    const QString latinArtist =
        artist == QString::fromUtf8("Кино") ? QStringLiteral("Kino") : artist;
    QString latinTitle = title == QString::fromUtf8("Кукушка") ? QStringLiteral("Kukushka") : title;
    return {artist,
            title,
            latinArtist,
            latinTitle,
            QStringLiteral(" - "),
            QStringLiteral(" / "),
            artist + QStringLiteral(" - ") + title,
            artist.isEmpty() || title.isEmpty() ? QStringLiteral("- / -")
                                                : latinArtist + QStringLiteral(" / ") + latinTitle,
            QDateTime(QDate(2026, 12, 8), QTime(16, 40), Qt::OffsetFromUTC, 3600),
            {},
            {}};
}

QByteArray joined(const SendRequest &request)
{
    QByteArray all = request.method + ' ' + request.url.toEncoded() + '\n';
    for (const auto &header : request.headers)
        all += header.first + ": " + header.second + '\n';
    all += request.body;
    for (const QByteArray &command : request.commands)
        all += command;
    return all;
}

} // namespace

class SendRequestTest : public QObject {
    Q_OBJECT
private slots:
    // clang-format off
    void unusable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown scheme") << "ftp://host/x" << "has the scheme \"ftp\", which is none of icecast, shoutcast, rds+tcp, rds+udp, http, https, file, dls";
        QTest::newRow("no host") << "icecast:///live" << "is not a URL with a host";
        QTest::newRow("no mount") << "icecast://source:pw@host:8000/" << "names no mount (icecast://USER:PASSWORD@HOST:PORT/MOUNT)";
        QTest::newRow("encoder without port") << "rds+tcp://encoder" << "names no port";
        QTest::newRow("unknown dialect") << "rds+tcp://encoder:1024?dialect=uecp" << "dialect=uecp is none of text, rt1, plain";
        QTest::newRow("unknown charset") << "rds+udp://encoder:1024?charset=latin9x" << "charset=latin9x is not a known encoding";
        QTest::newRow("timeout not a number") << "shoutcast://:pw@host:8000/?timeout=soon" << "timeout=soon is not a number of seconds";
        QTest::newRow("every below a second") << "rds+tcp://encoder:1024?every=0.5" << "every=0.5 is not a number of seconds from 1";
        QTest::newRow("parameter of another kind") << "icecast://source:pw@host:8000/live?dialect=rt1" << "dialect= means nothing for this kind of destination";
    }
    // clang-format on
    void unusable()
    {
        QFETCH(QString, url);
        QTEST(parse_destination("SEND1", url).error, "error");
    }

    void shown_without_password_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("icecast") << "icecast://source:s3cret@127.0.0.1:8000/live"
                                 << "icecast://source@127.0.0.1:8000/live";
        QTest::newRow("shoutcast") << "shoutcast://:s3cret@127.0.0.1:8000/?sid=2"
                                   << "shoutcast://127.0.0.1:8000/?sid=2";
    }
    void shown_without_password()
    {
        QFETCH(QString, url);
        QTEST(shown_url(parse_destination("SEND1", url)), "shown");
    }

    // clang-format off
    void request_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("request");
        const QString kino = QString::fromUtf8("Кино"), kukushka = QString::fromUtf8("Кукушка");
        QTest::newRow("icecast: UTF-8 without charset")
            << "icecast://source:pw@127.0.0.1:8000/live" << kino << "A&B'+#%"
            << QByteArray("GET http://127.0.0.1:8000/admin/metadata?mode=updinfo&mount=/live&song=%D0%9A%D0%B8%D0%BD%D0%BE%20-%20A%26B%27%2B%23%25\n"
                          "Authorization: Basic c291cmNlOnB3\nUser-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("icecast: a named charset is sent in it, and named")
            << "icecast://admin:pw@127.0.0.1:8000/live?charset=windows-1251" << kino << kukushka
            << QByteArray("GET http://127.0.0.1:8000/admin/metadata?mode=updinfo&mount=/live&song=%CA%E8%ED%EE%20-%20%CA%F3%EA%F3%F8%EA%E0&charset=windows-1251\n"
                          "Authorization: Basic YWRtaW46cHc=\nUser-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("shoutcast 2: sid, a browser's agent, no artist")
            << "shoutcast://:pw@127.0.0.1:8000/?sid=2" << "" << kukushka
            << QByteArray("GET http://127.0.0.1:8000/admin.cgi?mode=updinfo&pass=pw&song=%D0%9A%D1%83%D0%BA%D1%83%D1%88%D0%BA%D0%B0&sid=2\n"
                          "User-Agent: Mozilla/5.0 (compatible; nowplaying-watch/" NOWPLAYING_VERSION ")\n");
        QTest::newRow("encoder, text dialect, Latin-1 with ? for what it lacks")
            << "rds+tcp://127.0.0.1:1024" << kino << "Ωmega 🎵"
            << QByteArray(" \nTEXT=Kino / ?mega ?\r\n");
        QTest::newRow("encoder, rt1 with RT+ as length markers")
            << "rds+tcp://127.0.0.1:1024?dialect=rt1&rtplus=1" << kino << kukushka
            << QByteArray(" \nRT1=Kino / Kukushka\r\nRT1+=4,0,3,1,7,7\r\n");
        QTest::newRow("encoder, plain with RT+ as counts, over UDP")
            << "rds+udp://127.0.0.1:1024?dialect=plain&rtplus=1" << kino << kukushka
            << QByteArray(" \nRT Kino / Kukushka\nRTP 4,0,4,1,7,8\n");
        QTest::newRow("encoder: cut at the last blank within 64, RT+ shortened")
            << "rds+tcp://127.0.0.1:1024?rtplus=1" << kino << QString(50, 'x') + " yy zzzz"
            << QByteArray(" \nTEXT=Kino / " + QByteArray(50, 'x') + " yy\r\nRTP=4,0,4,1,7,53\r\n");
        QTest::newRow("encoder: the META text when asked, in UTF-8")
            << "rds+tcp://127.0.0.1:1024?text=meta&charset=UTF-8" << kino << kukushka
            << QByteArray(" \nTEXT=Кино - Кукушка\r\n");
        QTest::newRow("web hook: JSON, with the site's own query")
            << "https://user:pw@example.org/hook?key=1" << kino << kukushka
            << QByteArray("POST https://user:pw@example.org/hook?key=1\nContent-Type: application/json\n"
                          "User-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\nAuthorization: Basic dXNlcjpwdw==\n"
                          "{\"artist\":\"Кино\",\"fields\":{},\"id\":\"\",\"meta\":\"Кино - Кукушка\",\"rds\":\"Kino / Kukushka\","
                          "\"text\":\"Кино - Кукушка\",\"time\":\"2026-12-08T16:40:00.000+01:00\",\"title\":\"Кукушка\"}");
    }
    // clang-format on
    void request()
    {
        QFETCH(QString, url);
        QFETCH(QString, artist);
        QFETCH(QString, title);
        const Destination destination = parse_destination("SEND1", url);
        QCOMPARE(destination.error, QString());
        const OnAirText onAir = on_air(artist, title);
        QTEST(joined(send_request(destination, sent_text(destination, onAir), onAir)), "request");
    }

    // Nothing that starts or ends with the splitter, and nothing empty.
    void nothing_without_artist_and_title()
    {
        const Destination destination = parse_destination("SEND1", "rds+tcp://127.0.0.1:1024");
        QCOMPARE(sent_text(destination, on_air("", "")).text, QString());
        QCOMPARE(sent_text(destination, on_air(QString::fromUtf8("Кино"), "")).text,
                 QString("Kino"));
    }

    // clang-format off
    void verdict_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("delivered");
        const QByteArray ok = "<?xml version=\"1.0\"?>\n<iceresponse><message>Metadata update successful</message><return>1</return></iceresponse>\n";
        QTest::newRow("icecast: done") << "icecast://a:b@h:1/m" << 200 << ok << true;
        QTest::newRow("icecast: 200 but refused") << "icecast://a:b@h:1/m" << 200
            << QByteArray("<iceresponse><message>Mountpoint will not accept URL updates</message><return>1</return></iceresponse>") << false;
        QTest::newRow("icecast: 401") << "icecast://a:b@h:1/m" << 401 << ok << false;
        QTest::newRow("web hook: 204") << "http://h/x" << 204 << QByteArray() << true;
        QTest::newRow("encoder: OK") << "rds+tcp://h:1" << 0 << QByteArray("OK\r") << true;
        QTest::newRow("encoder: +") << "rds+tcp://h:1" << 0 << QByteArray("+") << true;
        QTest::newRow("encoder: NO") << "rds+tcp://h:1" << 0 << QByteArray("NO\r") << false;
        QTest::newRow("encoder: !") << "rds+tcp://h:1" << 0 << QByteArray("!") << false;
        QTest::newRow("encoder: something else") << "rds+tcp://h:1" << 0 << QByteArray("READY") << false;
    }
    // clang-format on
    void verdict()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        const Destination destination = parse_destination("SEND1", url);
        const Verdict verdict = destination.dialect ? judge_rds_reply(*destination.dialect, reply)
                                                    : judge_http_reply(destination, status, reply);
        QTEST(verdict.delivered, "delivered");
    }
};

QTEST_GUILESS_MAIN(SendRequestTest)
#include "tst_send_request.moc"
