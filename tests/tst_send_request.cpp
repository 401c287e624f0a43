// SPDX-License-Identifier: MIT
// Destinations as settings.txt names them, and the exact request each gets
// for a pass: stream servers, RDS encoder dialects, RT+ tags, web hooks,
// and how their answers are judged.
#include "document_fields.h"
#include "http_reply.h"
#include "now_playing_message.h"
#include "outside_text.h"
#include "ps_pages.h"
#include "send_request.h"
#include "transliteration.h"
#include "verdict.h"

#include <QtTest>

namespace {

// What a pass puts on air for this artist and title, and this document for
// the other tags, with the usual letters and the splitters " - " (META)
// and " / " (RDS).
OnAirText on_air(const QString &artist, const QString &title, const QString &document = {})
{
    const QString letters = usual_russian_letters();
    const LatinForms latin = latin_forms(artist, title, letters);
    return {artist,
            title,
            transliterate(artist, letters),
            latin_title(title, letters),
            QStringLiteral(" - "),
            QStringLiteral(" / "),
            meta_text(artist, QStringLiteral(" - "), title),
            rds_text(latin, QStringLiteral(" / ")),
            QDateTime(QDate(2026, 12, 8), QTime(16, 40), Qt::OffsetFromUTC, 3600),
            document,
            letters};
}

QByteArray joined(const SendRequest &request)
{
    QByteArray all = request.method + ' ' + request.url.toEncoded() + '\n';
    for (const auto &header : request.headers)
        all += header.first + ": " + header.second + '\n';
    all += request.body;
    for (const QByteArray &command : request.commands)
        all += command;
    if (!request.path.isEmpty())
        all += "FILE " + request.path.toUtf8() + '\n' + request.fileBytes;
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
        QTest::newRow("unknown scheme") << "ftp://host/x" << "has the scheme \"ftp\", which is none of icecast, shoutcast, rds+tcp, rds+udp, rds+serial, http, https, file, dls, mqtt, mqtts";
        QTest::newRow("no host") << "icecast:///live" << "is not a URL with a host";
        QTest::newRow("port past 65535") << "https://u:p@127.0.0.1:65536/p" << "names the port 65536: a port is 1 to 65535";
        QTest::newRow("a blank, not the host, is what is wrong") << "rds+tcp://encoder:1024?ps=ROCK FM" << "holds a blank at character 31 (write it as %20)";
        QTest::newRow("a URL over two lines") << "http://h.example/now\nplaying" << "holds a line break, tab or other control character at character 21: write the URL on one line";
        QTest::newRow("digits of a password holding a / are no port") << "icecast://source:123456/x@host:8000/live" << "is not a URL with a host (write #, @, :, /, ? in a password as %23, %40, %3A, %2F, %3F)";
        QTest::newRow("a character of the password not shown") << "icecast://source:a|b@host:8000/live" << "holds at character 19 a character that a URL cannot hold as it is (write it as %XX, its code in hexadecimal)";
        QTest::newRow("MQTT topic cut by a NUL") << "mqtt://broker/studio%00x" << "names a topic with a control character (%00 to %1F), which MQTT does not carry";
        QTest::newRow("MQTT wildcard read as the URL's fragment") << "mqtt://broker/studio/#" << "names a topic with a wildcard (+ or #): it takes one topic, one studio's, written out in full";
        QTest::newRow("a # that would end a PS name") << "rds+tcp://encoder:1024?ps=HITS#1" << "holds a \"#\" at character 31, which ends the address there (write it as %23)";
        QTest::newRow("no mount") << "icecast://source:pw@host:8000/" << "names no mount (icecast://USER:PASSWORD@HOST:PORT/MOUNT)";
        QTest::newRow("encoder without port") << "rds+tcp://encoder" << "names no port";
        QTest::newRow("unknown dialect") << "rds+tcp://encoder:1024?dialect=spb" << "dialect=spb is none of text, rt1, plain, uecp";
        QTest::newRow("PS name of 9 characters") << "rds+tcp://encoder:1024?ps=RADIO1234" << "ps=RADIO1234 is neither page nor a name of 1 to 8 characters";
        QTest::newRow("a long value quoted short") << "rds+tcp://encoder:1024?ps=" + QString(41, 'B') << "ps=" + QString(40, 'B') + "... is neither page nor a name of 1 to 8 characters";
        QTest::newRow("PS pages under 2 s") << "rds+udp://encoder:1024?ps=page&ps-seconds=1.9" << "ps-seconds=1.9 is not a number of seconds from 2 to 3600";
        QTest::newRow("UECP site past 10 bits") << "rds+tcp://encoder:1024?dialect=uecp&site=1024" << "site=1024 is not a number from 0 to 1023";
        QTest::newRow("RT+ asked of UECP") << "rds+udp://encoder:1024?dialect=uecp&rtplus=1" << "rtplus=1 is for the text dialects: RT+ is not sent in UECP frames";
        QTest::newRow("UECP address for a text dialect") << "rds+tcp://encoder:1024?encoder=3" << "site=, encoder=, dsn= and psn= are for dialect=uecp";
        QTest::newRow("serial port not named") << "rds+serial:?baud=9600" << "names no port (rds+serial:COM3 or rds+serial:/dev/ttyUSB0)";
        QTest::newRow("serial speed not a number") << "rds+serial:COM3?baud=fast" << "baud=fast is not a speed from 50 to 4000000";
        QTest::newRow("serial parity unknown") << "rds+serial:/dev/ttyS0?parity=x" << "parity=x is none of none, even, odd, mark, space";
        QTest::newRow("unknown charset") << "rds+udp://encoder:1024?charset=latin9x" << "charset=latin9x is not a known encoding";
        QTest::newRow("timeout not a number") << "shoutcast://:pw@host:8000/?timeout=soon" << "timeout=soon is not a number of seconds from 0.001 to 86400";
        QTest::newRow("every below a second") << "rds+tcp://encoder:1024?every=0.5" << "every=0.5 is neither 0 nor a number of seconds from 1 to 86400";
        QTest::newRow("parameter of another kind") << "icecast://source:pw@host:8000/live?dialect=rt1" << "dialect= means nothing for this kind of destination";
    }
    void ps_pages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("words together while they fit") << "Kino - Zvezda" << QStringList{"Kino -  ", "Zvezda  "};
        QTest::newRow("a word of 8") << "Kukushka" << QStringList{"Kukushka"};
        QTest::newRow("a word of 9 split") << "Akvarium!" << QStringList{"Akvarium", "!       "};
        QTest::newRow("runs of blanks") << "  A   B  " << QStringList{"A B     "};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    // clang-format on
    void ps_pages()
    {
        QFETCH(QString, text);
        QTEST(::ps_pages(text), "pages");
    }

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
        QTest::newRow("a # in the password: unusable, scheme and host alone")
            << "icecast://source:Sr#c2024@127.0.0.1:28800/live"
            << "icecast://127.0.0.1";
        QTest::newRow("a scheme not written as one: host alone")
            << "//icecast://source:s3cret@127.0.0.1:8000/live"
            << "127.0.0.1";
        QTest::newRow("a listing site's key") << "https://np.example/set?key=k3y&id=7"
                                              << "https://np.example/set?key=...&id=7";
        QTest::newRow("secret names in any case and with any separator")
            << "https://h.example/"
               "x?access_token=a1&client_secret=b2&API-Key=c3&auth_token=d4&passwd=e5&SessionId=f6&"
               "id=7"
            << "https://h.example/"
               "x?access_token=...&client_secret=...&API-Key=...&auth_token=...&passwd=...&"
               "SessionId=...&id=7";
        QTest::newRow("a credential in the path, 16 characters of letters and digits")
            << "https://hooks.example/services/T0001/B0002/Xk9aB3cD4eF5gH6i"
            << "https://hooks.example/services/T0001/B0002/...";
        QTest::newRow("a fragment's token hidden, the fragment seen")
            << "https://h.example/cb#access_token=a1"
            << "https://h.example/cb#...";
        QTest::newRow("a label file's path as written") << "dls:C:\\Эфир\\dls.txt?dlplus=1"
                                                        << "dls:C:\\Эфир\\dls.txt?dlplus=1";
        QTest::newRow("a path segment of 15 characters is shown")
            << "https://hooks.example/services/Xk9aB3cD4eF5gH6"
            << "https://hooks.example/services/Xk9aB3cD4eF5gH6";
        // 256 bytes at most, so that a log line keeps room for its reason.
        const QString a238(238, 'a'), a239(239, 'a');
        QTest::newRow("an address of 256 bytes whole") << "http://h.example/" + a238 + "b"
                                                       << "http://h.example/" + a238 + "b";
        QTest::newRow("an address of 257 bytes cut")
            << "http://h.example/" + a239 + "b"
            << "http://h.example/" + a239.left(236) + "...";
        QTest::newRow("a long file path cut")
            << "file:/" + a239 + a239 << "file:/" + a239 + a239.left(8) + "...";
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
        QTest::newRow("encoder: Latin-1 with ? for a letter it lacks, a pictograph dropped")
            << "rds+tcp://127.0.0.1:1024" << kino << "Ωmega 🎵 one"
            << QByteArray(" \nTEXT=Kino / ?mega one\r\n");
        QTest::newRow("encoder: letters Latin-1 lacks sent plain, RT+ places kept")
            << "rds+tcp://127.0.0.1:1024?rtplus=1" << "Đorđe Balašević" << "„Ŝta“ – Ωx"
            << QByteArray(" \nTEXT=Dorde Balasevic / \"Sta\" - ?x\r\nRTP=4,0,15,1,18,10\r\n");
        QTest::newRow("encoder, rt1 with RT+ as length markers")
            << "rds+tcp://127.0.0.1:1024?dialect=rt1&rtplus=1" << kino << kukushka
            << QByteArray(" \nRT1=Kino / Kukushka\r\nRT1+=4,0,3,1,7,7\r\n");
        QTest::newRow("encoder, plain with RT+ as counts, over UDP")
            << "rds+udp://127.0.0.1:1024?dialect=plain&rtplus=1" << kino << kukushka
            << QByteArray(" \nRT Kino / Kukushka\nRTP 4,0,4,1,7,8\n");
        QTest::newRow("encoder: cut at the last blank within 64, RT+ shortened")
            << "rds+tcp://127.0.0.1:1024?rtplus=1" << kino << QString(50, 'x') + " yy zzzz"
            << QByteArray(" \nTEXT=Kino / " + QByteArray(50, 'x') + " yy\r\nRTP=4,0,4,1,7,53\r\n");
        QTest::newRow("encoder: 64 characters whole")
            << "rds+tcp://127.0.0.1:1024" << kino << QString(57, 'x')
            << QByteArray(" \nTEXT=Kino / " + QByteArray(57, 'x') + "\r\n");
        QTest::newRow("encoder: 65 characters cut at 64")
            << "rds+tcp://127.0.0.1:1024" << kino << "y " + QString(56, 'x')
            << QByteArray(" \nTEXT=Kino / y\r\n");
        QTest::newRow("encoder: an artist too long gives way to the title, both tagged")
            << "rds+tcp://127.0.0.1:1024?rtplus=1" << "Orchestra of the Age of Enlightenment & the Monteverdi Choir and Soloists" << "Messiah"
            << QByteArray(" \nTEXT=Orchestra of the Age of Enlightenment & the Monteverdi / Messiah\r\nRTP=4,0,54,1,57,7\r\n");
        QTest::newRow("encoder: a title of half the room and more keeps half")
            << "rds+tcp://127.0.0.1:1024" << QString(61, 'a') << QString(40, 't')
            << QByteArray(" \nTEXT=" + QByteArray(29, 'a') + " / " + QByteArray(32, 't') + "\r\n");
        QTest::newRow("DAB+ label: 128 characters whole")
            << "dls:/srv/dls.txt" << kino << QString(121, 'x')
            << QByteArray(" \nFILE /srv/dls.txt\nKino / " + QByteArray(121, 'x'));
        QTest::newRow("DAB+ label: 129 characters cut at 128")
            << "dls:/srv/dls.txt" << kino << QString(122, 'x')
            << QByteArray(" \nFILE /srv/dls.txt\nKino / " + QByteArray(121, 'x'));
        QTest::newRow("icecast: 255 characters whole")
            << "icecast://source:pw@127.0.0.1:8000/live" << "A" << QString(251, 'x')
            << QByteArray("GET http://127.0.0.1:8000/admin/metadata?mode=updinfo&mount=/live&song=A%20-%20" + QByteArray(251, 'x') + "\n"
                          "Authorization: Basic c291cmNlOnB3\nUser-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("icecast: 256 characters cut at 255")
            << "icecast://source:pw@127.0.0.1:8000/live" << "A" << QString(252, 'x')
            << QByteArray("GET http://127.0.0.1:8000/admin/metadata?mode=updinfo&mount=/live&song=A%20-%20" + QByteArray(251, 'x') + "\n"
                          "Authorization: Basic c291cmNlOnB3\nUser-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("max=: 16 characters whole")
            << "icecast://source:pw@127.0.0.1:8000/live?max=16" << kino << "Kukushka1"
            << QByteArray("GET http://127.0.0.1:8000/admin/metadata?mode=updinfo&mount=/live&song=%D0%9A%D0%B8%D0%BD%D0%BE%20-%20Kukushka1\n"
                          "Authorization: Basic c291cmNlOnB3\nUser-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("encoder: the META text when asked, in UTF-8")
            << "rds+tcp://127.0.0.1:1024?text=meta&charset=UTF-8" << kino << kukushka
            << QByteArray(" \nTEXT=Кино - Кукушка\r\n");
        QTest::newRow("web hook: {TAG} in the query makes a GET, values percent-encoded")
            << "http://np.example/set?id=7&a={ARTIST}&t={NAME}" << kino << "A&B'+#% x"
            << QByteArray("GET http://np.example/set?id=7&a=%D0%9A%D0%B8%D0%BD%D0%BE&t=A%26B%27%2B%23%25%20x\n"
                          "User-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("web hook: no artist leaves its parameter empty, the title in its own")
            << "http://np.example/set?a={ARTIST}&t={NAME}" << "" << "Jingle"
            << QByteArray("GET http://np.example/set?a=&t=Jingle\n"
                          "User-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("icecast: a title past max= cut at the last blank")
            << "icecast://source:pw@127.0.0.1:8000/live?max=16" << kino << "Кукушка Звезда"
            << QByteArray("GET http://127.0.0.1:8000/admin/metadata?mode=updinfo&mount=/live&song=%D0%9A%D0%B8%D0%BD%D0%BE%20-%20%D0%9A%D1%83%D0%BA%D1%83%D1%88%D0%BA%D0%B0\n"
                          "Authorization: Basic c291cmNlOnB3\nUser-Agent: nowplaying-watch/" NOWPLAYING_VERSION "\n");
        QTest::newRow("encoder: a cut never ends on the splitter")
            << "rds+tcp://127.0.0.1:1024" << kino << QString(70, 'x')
            << QByteArray(" \nTEXT=Kino / " + QByteArray(57, 'x') + "\r\n");
        QTest::newRow("encoder: one blank where ';' became ', '")
            << "rds+tcp://127.0.0.1:1024" << kino << "Ночь; день"
            << QByteArray(" \nTEXT=Kino / Noch', den'\r\n");
        QTest::newRow("DAB+ label with DL Plus tags after it")
            << "dls:/srv/onair/dls.txt?dlplus=1" << kino << kukushka
            << QByteArray(" \nFILE /srv/onair/dls.txt\nKino / Kukushka\n##### parameters { #####\nDL_PLUS=1\n"
                          "DL_PLUS_TAG=4 0 3\nDL_PLUS_TAG=1 7 7\n##### parameters } #####\n");
        QTest::newRow("file: the META text in windows-1251")
            << "file:/srv/onair/feed.txt?text=meta&charset=windows-1251" << kino << kukushka
            << QByteArray(" \nFILE /srv/onair/feed.txt\n\xCA\xE8\xED\xEE - \xCA\xF3\xEA\xF3\xF8\xEA\xE0");
        QTest::newRow("UECP: 64 characters, every address bit set (stuffed)")
            << "rds+tcp://127.0.0.1:1024?dialect=uecp&site=1023&encoder=63" << "A" << QString(60, 'x')
            << QByteArray(" \n") + QByteArray::fromHex("fefd02fd0200450a0000410141202f20" + QByteArray(120, '7').replace("77", "78") + "2948ff");
        QTest::newRow("UECP: a check that needs stuffing, a PS name of 8")
            << "rds+tcp://127.0.0.1:1024?dialect=uecp&ps=RADIO123" << kino << "Track 7"
            << QByteArray(" \n") + QByteArray::fromHex("fe0000000b020000524144494f313233d672ff"
                                                       "fe000000130a00000f014b696e6f202f20547261636b203797fd02ff");
        QTest::newRow("encoder: a PS name in Cyrillic goes in Latin")
            << "rds+tcp://127.0.0.1:1024?ps=Радио" << kino << kukushka
            << QByteArray(" \nPS=Radio   \r\nTEXT=Kino / Kukushka\r\n");
        QTest::newRow("UECP: accented letters and $ from the table's upper half")
            << "rds+tcp://127.0.0.1:1024?dialect=uecp" << "Beyoncé" << "Đorđe $ ^"
            << QByteArray(" \n") + QByteArray::fromHex("fe000000180a000014014265796f6e6382202f20ce6f72de6520ab203ff0b1ff");
        QTest::newRow("UECP: a letter and quotes the table lacks sent plain")
            << "rds+tcp://127.0.0.1:1024?dialect=uecp" << kino << "„Ğ“"
            << QByteArray(" \n") + QByteArray::fromHex("fe0000000f0a00000b014b696e6f202f20224722178dff");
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

    // A station's template filled from a document; the encoder gets it in
    // Latin letters.
    // clang-format off
    void templates_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("idle");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("sent");
        const QString song = "<ARTIST>Кино</ARTIST><NAME>Кукушка</NAME>";
        const QString ice = "icecast://s:pw@h:8000/live";
        QTest::newRow("optional part kept") << ice << "{ARTIST} - {NAME}[ ({ALBUM})]" << "" << song + "<ALBUM>Чёрный альбом</ALBUM>" << "Кино - Кукушка (Чёрный альбом)";
        QTest::newRow("optional part dropped") << ice << "{ARTIST} - {NAME}[ ({ALBUM})]" << "" << song << "Кино - Кукушка";
        QTest::newRow("braces, a value decoded") << ice << "{{{NAME}}} {YEAR}" << "" << song + "<YEAR>&#49;990</YEAR>" << "{Кукушка} 1990";
        QTest::newRow("idle text for a jingle") << ice << "[{ARTIST} - ]{NAME}" << "Радио {STATION}" << "<STATION>Ночь</STATION>" << "Радио Ночь";
        QTest::newRow("empty without idle text") << ice << "{ARTIST} - {NAME}" << "" << "<NAME></NAME>" << "";
        QTest::newRow("a tag in another case is empty") << ice << "{Album}" << "" << song + "<ALBUM>Звезда</ALBUM>" << "";
        QTest::newRow("encoder: all in Latin letters") << "rds+tcp://h:1" << "{ARTIST}: {NAME} ({ALBUM})" << "" << song + "<ALBUM>Звезда</ALBUM>" << "Kino: Kukushka (Zvezda)";
        QTest::newRow("no artist: no separator before the title") << ice << "{ARTIST} - {NAME}[ ({ALBUM})]" << "" << "<NAME>Реклама</NAME>" << "Реклама";
        QTest::newRow("no title: no separator after the artist") << ice << "{ARTIST} - {NAME}" << "" << "<ARTIST>Кино</ARTIST>" << "Кино";
        QTest::newRow("text before the first field kept") << ice << "Now: {NAME}" << "" << "<NAME>Реклама</NAME>" << "Now: Реклама";
        QTest::newRow("an empty field between two values: one separator") << ice << "{ARTIST} - {ALBUM} / {NAME}" << "" << song << "Кино - Кукушка";
        QTest::newRow("an empty last field takes its brackets") << ice << "{ARTIST}: {NAME} «{ALBUM}»" << "" << song << "Кино: Кукушка";
        QTest::newRow("an empty field between values takes its brackets") << ice << "({YEAR}) {ARTIST} - {NAME} ({ALBUM}) {DURATION}" << "" << song + "<DURATION>4:20</DURATION>" << "Кино - Кукушка 4:20";
        QTest::newRow("no artist: the title's bracket goes with the one before it") << ice << "{ARTIST} ({NAME})" << "" << "<NAME>Реклама</NAME>" << "Реклама";
        QTest::newRow("no title: the artist's quotes go with the text after it") << ice << "«{ARTIST}» - «{NAME}»" << "" << "<ARTIST>Кино</ARTIST>" << "Кино";
        QTest::newRow("an apostrophe is no quote") << ice << "{ARTIST}'s '{NAME}'" << "" << "<NAME>Реклама</NAME>" << "Реклама";
        QTest::newRow("encoder: text before the artist past 64 cut as a whole") << "rds+tcp://h:1" << QString(70, 'x') + " {ARTIST} / {NAME}" << "" << song << QString(64, 'x');
    }
    // clang-format on
    void templates()
    {
        QFETCH(QString, url);
        QFETCH(QString, text);
        QFETCH(QString, idle);
        QFETCH(QString, document);
        const Destination destination = parse_destination(SendSetting{"SEND1", url, text, idle});
        QCOMPARE(destination.error, QString());
        const OnAirText onAir =
            on_air(field_value(document, "ARTIST"), field_value(document, "NAME"), document);
        QTEST(sent_text(destination, onAir).text, "sent");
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
        QTest::addColumn<QString>("answer"); // when it matters
        const QByteArray ok = "<?xml version=\"1.0\"?>\n<iceresponse><message>Metadata update successful</message><return>1</return></iceresponse>\n";
        QTest::newRow("icecast: done") << "icecast://a:b@h:1/m" << 200 << ok << true << QString();
        QTest::newRow("icecast: 200 but refused") << "icecast://a:b@h:1/m" << 200
            << QByteArray("<iceresponse><message>Mountpoint will not accept URL updates</message><return>1</return></iceresponse>") << false << QString();
        QTest::newRow("icecast: 401") << "icecast://a:b@h:1/m" << 401 << ok << false << QString();
        QTest::newRow("web hook: 204") << "http://h/x" << 204 << QByteArray() << true << QString();
        QTest::newRow("encoder: OK") << "rds+tcp://h:1" << 0 << QByteArray("OK\r") << true << QString();
        QTest::newRow("encoder: +") << "rds+tcp://h:1" << 0 << QByteArray("+") << true << QString();
        QTest::newRow("encoder: NO") << "rds+tcp://h:1" << 0 << QByteArray("NO\r") << false << QString();
        QTest::newRow("encoder: !") << "rds+tcp://h:1" << 0 << QByteArray("!") << false << QString();
        QTest::newRow("encoder: something else") << "rds+tcp://h:1" << 0 << QByteArray("READY") << false << QString();
        QTest::newRow("encoder: control characters are not shown") << "rds+tcp://h:1" << 0
            << QByteArray("\x1b[31mNO\x07") << false << "unexpected reply: \"[31mNO\"";
        QTest::newRow("web hook: a long reply quoted to 200 characters") << "http://h/x" << 500
            << QByteArray(300, 'e') << false << "HTTP 500 \"" + QString(200, 'e') + "...\"";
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
        QFETCH(QString, answer);
        if (!answer.isEmpty())
            QCOMPARE(verdict.answer, answer);
    }

    // What a site takes from its studio's topic: cleaned as a pass cleans
    // the document, or left aside, saying why.
    // clang-format off
    void followed_message_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("artist"); // as taken
        QTest::addColumn<QString>("refusal");
        QTest::newRow("line breaks and escapes become one clean line")
            << QByteArray("{\"artist\":\"Evil\\r\\nTEXT=INJECTED\\r\\nRTP=1,0,5\",\"title\":\"T\\u001b[31m\\u0000x\"}")
            << "Evil TEXT=INJECTED RTP=1,0,5" << "";
        QTest::newRow("wrong types") << QByteArray("{\"artist\":5,\"title\":[\"x\"],\"fields\":\"zz\"}")
            << "" << "\"artist\" is a number, not text";
        QTest::newRow("fields not texts") << QByteArray("{\"artist\":\"a\",\"title\":\"b\",\"fields\":{\"X\":1}}")
            << "" << "\"fields\" has an entry that is a number, not text";
        QTest::newRow("a field named as no element is") << QByteArray("{\"artist\":\"a\",\"title\":\"b\",\"fields\":{\"A><B\":\"x\"}}")
            << "" << "\"fields\" has an entry whose name is not an element's";
        QTest::newRow("not an object") << QByteArray("[1]") << "" << "it is not a JSON object";
        QTest::newRow("256 KiB") << QByteArray("{\"artist\":\"a\",\"title\":\"") + QByteArray(256 * 1024 - 25, 'x') + "\"}"
            << "a" << "";
        QTest::newRow("one byte past 256 KiB") << QByteArray("{\"artist\":\"a\",\"title\":\"") + QByteArray(256 * 1024 - 24, 'x') + "\"}"
            << "" << "it has 262145 bytes, more than 256 KiB";
    }
    // clang-format on
    void followed_message()
    {
        QFETCH(QByteArray, message);
        const FollowedMessage read = read_now_playing(message);
        QTEST(read.onAir ? read.onAir->artist : QString(), "artist");
        QTEST(read.refusal, "refusal");
        if (read.onAir)
            QVERIFY(!read.onAir->title.contains(QChar(0x1b)) &&
                    !read.onAir->title.contains(QChar(0)));
    }

    // A cover picture and a name XML would not have still give what sites take.
    void published_message_fits_the_sites()
    {
        const Destination mqtt = parse_destination("SEND1", "mqtt://127.0.0.1/st/np");
        const OnAirText onAir = on_air(
            "Кино", "Звезда", "<YEAR>1989</YEAR><2nd>x</2nd><C>" + QString(300000, 'Q') + "</C>");
        const FollowedMessage read =
            read_now_playing(send_request(mqtt, sent_text(mqtt, onAir), onAir).body);
        QCOMPARE(read.refusal, QString());
        QCOMPARE(field_value(read.onAir->document, "YEAR"), QString("1989"));
    }

    // An HTTP reply as it comes, in two pieces: its status and body, or why
    // it fails, each bound at the limit and one past it.
    // clang-format off
    void http_reply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("closed"); // the peer closes after it
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("by length, the rest not read") << ok + "Content-Length: 2\r\n\r\nOKxx" << false << 200 << QByteArray("OK") << "";
        QTest::newRow("chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nO\n\r\n1;x=y\r\nK\r\n0\r\n\r\n" << false << 200 << QByteArray("O\nK") << "";
        QTest::newRow("up to the close") << QByteArray("HTTP/1.0 401 Unauthorized\n\nno") << true << 401 << QByteArray("no") << "";
        QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 204 << QByteArray() << "";
        QTest::newRow("a body of 64 KiB") << ok + "\r\n" + QByteArray(65536, 'b') << true << 200 << QByteArray(65536, 'b') << "";
        QTest::newRow("a body of 64 KiB and one byte") << ok + "\r\n" + QByteArray(65537, 'b') << false << 200 << QByteArray()
            << "HTTP 200 with a body of more than 64 KiB: \"" + QString(200, 'b') + "...\"";
        QTest::newRow("a head of 16 KiB") << ok + "X: " + QByteArray(16384 - 23, 'h') + "\r\n\r\n" << true << 200 << QByteArray() << "";
        QTest::newRow("a head of 16 KiB and one byte") << ok + "X: " + QByteArray(16384 - 19, 'h') << false << 0 << QByteArray()
            << "a reply head of more than 16 KiB: \"HTTP/1.1 200 OK X: " + QString(180, 'h') + "...\"";
        QTest::newRow("a flood of interim replies, then the reply") << QByteArray("HTTP/1.1 100 C\n\n").repeated(300000) + ok + "\r\nOK" << true << 200 << QByteArray("OK") << "";
        QTest::newRow("not HTTP") << QByteArray("\x1b[2JSSH-2.0\r\n\r\n") << false << 0 << QByteArray() << "not an HTTP reply: \"[2JSSH-2.0\"";
        QTest::newRow("closed in mid-body") << ok + "Content-Length: 9\r\n\r\nOK" << true << 200 << QByteArray() << "HTTP 200, closed in mid-body";
    }
    // clang-format on
    void http_reply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, closed);
        QFETCH(QString, error);
        HttpReplyReader reader;
        reader.take(reply.left(reply.size() / 2));
        reader.take(reply.mid(reply.size() / 2));
        if (closed)
            reader.closed();
        QCOMPARE(reader.error(), error);
        QCOMPARE(reader.state(),
                 error.isEmpty() ? HttpReplyReader::State::Done : HttpReplyReader::State::Failed);
        if (error.isEmpty()) {
            QTEST(reader.status(), "status");
            QTEST(reader.body(), "body");
        }
    }

    // Text from outside in a log line: bounded in bytes, never cut inside a
    // character.
    void within_bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bounded");
        QTest::newRow("1024 bytes whole") << QString(1024, 'a') << QString(1024, 'a');
        QTest::newRow("1025 bytes cut") << QString(1025, 'a') << QString(1021, 'a') + "...";
        QTest::newRow("not inside a letter")
            << QString(1, 'a') + QString(600, QChar(0x416))
            << QString(1, 'a') + QString(510, QChar(0x416)) + "...";
    }
    void within_bytes()
    {
        QFETCH(QString, text);
        QTEST(within_utf8_bytes(text), "bounded");
    }
};

QTEST_GUILESS_MAIN(SendRequestTest)
#include "tst_send_request.moc"
