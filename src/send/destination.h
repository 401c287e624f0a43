// SPDX-License-Identifier: MIT
#pragma once

#include "mqtt_client.h"
#include "settings.h"
#include "text_template.h"

#include <QString>
#include <QUrl>

#include <array>
#include <vector>

class QTextCodec;

// Where nowplaying-watch sends the text of each pass: up to nine
// destinations, "SEND1" to "SEND9" in settings.txt, each a URL.

enum class DestinationKind {
    Icecast,   // icecast://USER:PASSWORD@HOST:PORT/MOUNT
    Shoutcast, // shoutcast://:PASSWORD@HOST:PORT/ (version 2 with ?sid=N)
    RdsTcp,    // rds+tcp://HOST:PORT
    RdsUdp,    // rds+udp://HOST:PORT
    RdsSerial, // rds+serial:COM3, rds+serial:/dev/ttyUSB0
    WebHook,   // http://... or https://...
    File,      // file:PATH, a text file feeders poll
    Dls,       // dls:PATH, the label file a DAB+ encoder reads
    Mqtt,      // mqtt://USER:PASSWORD@HOST:1883/TOPIC, mqtts://...:8883/TOPIC
};

// Which of the pass's texts a destination gets.
enum class DestinationText { Meta, Rds };

// An RDS encoder's ASCII command set. The encoders differ in the words, the
// line end and what they answer, not in how they are spoken to, so each is
// a row of data.
struct RdsDialect {
    const char *name;          // as dialect= names it
    const char *textCommand;   // what precedes the RadioText
    const char *rtPlusCommand; // what precedes the RT+ tags
    const char *lineEnd;       // what ends each command
    // RT+ lengths as the RT+ standard codes them (the "length marker", one
    // less than the number of characters) rather than as counts.
    bool rtPlusLengthMarker;
    bool awaitsReply;      // whether the encoder answers each command with a line
    const char *done;      // replies that mean done, separated by blanks
    const char *refused;   // replies that mean refused, separated by blanks
    const char *psCommand; // what precedes the programme service name
    // The binary protocol (frames, not lines): the text commands above are
    // unused, the encoder may answer each frame with an acknowledgement.
    bool uecp;
};
extern const std::array<RdsDialect, 4> rdsDialects;

// How a serial line is set: "9600 8N1" by default, no flow control.
struct SerialLine {
    int baud = 9600;
    int bits = 8;
    char parity = 'N'; // N, E, O, M (mark), S (space)
    int stopBits = 1;  // 1 or 2
    bool hardwareFlow = false;
};

// The programme service name an RDS encoder is given (ps=): none, a static
// name of up to 8 characters, or the current text in pages of 8.
struct ProgrammeService {
    QString name;        // ps=NAME
    bool paging = false; // ps=page
    int pageMs = 4000;   // ps-seconds=, from 2
};

// How many characters a text may have where it goes: RadioText's 64, a
// DAB+ Dynamic Label's 128, and by default 255 for a stream server's title
// (Icecast drops an update whose metadata block grows past about 4 KB, and
// resets the connection on a request line past its limit).
constexpr int radioTextLength = 64;
constexpr int dynamicLabelLength = 128;
constexpr int streamTitleLength = 255;

struct Destination {
    QString tag; // "SEND1" .. "SEND9"
    QUrl url;    // as written, password included
    DestinationKind kind = DestinationKind::WebHook;
    DestinationText text = DestinationText::Meta;
    QTextCodec *charset = nullptr; // what the text is sent in
    bool charsetNamed = false;     // charset= was given (Icecast then names it in the request)
    const RdsDialect *dialect = nullptr; // RDS encoders only
    SerialLine serial;                   // rds+serial: how the line is set
    int uecpSite = 0;                    // UECP: site= (10 bits)
    int uecpEncoder = 0;                 // UECP: encoder= (6 bits)
    int dataSet = 0;                     // UECP: dsn=
    int serviceNumber = 0;               // UECP: psn=
    ProgrammeService ps;                 // RDS encoders: ps=
    int timeoutMs = 2000;                // for connecting, and again for each reply
    int everyMs = 0;                     // above 0: the last text is sent again this often
    bool rtPlus = false;                 // RDS encoders: RT+ tags for artist and title as well
    int streamId = 0;                    // Shoutcast version 2's sid; 0 for version 1
    int delayMs = 0;                     // each text goes out this long after its pass
    int minIntervalMs = 0;               // at most one send this often
    int maxCharacters = 0;               // the text is cut to this many; 0 for no limit
    bool dlPlus = false;                 // DAB+ labels: DL Plus tags for artist and title
    QString path;                        // file: and dls: the file written; rds+serial: the port
    QString topic;                       // MQTT: where the now-playing is published
    QString caFile;                      // mqtts: a private CA; empty: the system's
    TextTemplate textTemplate;           // SENDnTEXT; no parts: artist, splitter, title
    TextTemplate idleTemplate;           // what it gets when its text comes out empty
    TextTemplate queryTemplate;          // a web hook's query with {TAG} fields: sent as GET
    bool shownByHost = false;            // shown by scheme and host alone (an "@" past its host)
    QString error;                       // why the URL cannot be used; empty when it can
};

// The destination a "SENDn" value describes. White space around the URL is
// ignored. An unusable URL or template gives a destination with `error`
// set, so that it can be reported rather than silently dropped. A file's
// relative path is taken in `folder` (the working folder when empty).
Destination parse_destination(const QString &tag, const QString &value,
                              const QString &folder = QString());
Destination parse_destination(const SendSetting &setting, const QString &folder = QString());

// Whether the destination gets the whole now-playing (a web hook, MQTT), and
// so something for every pass, even one with no artist or title.
bool gets_whole_now_playing(const Destination &destination);

// How a client connects to the broker an mqtt:// or mqtts:// URL names.
struct BrokerAddress {
    QString host;
    int port = 1883;
    QString user;
    QString password;
    bool tls = false;
    QString caFile; // cafile=, taken in the station's folder
    QString topic;
    QString error; // why the URL cannot be used; empty when it can
};
// The broker of an mqtt:// or mqtts:// URL; a relative cafile= is taken in
// `folder` (the working folder when empty). An mqtts:// URL whose TLS
// cannot be set up (tls_problem) cannot be used: it is never tried in clear.
BrokerAddress broker_address(const QUrl &url, const QString &folder = QString());

// A connection to `broker` as its URL gives it: no status topic, no cap on
// what it takes.
MqttClient::Options client_options(const BrokerAddress &broker);

// Why TLS cannot be set up for `broker`: a CA file that cannot be read, a
// build without TLS. Empty when it can, or when TLS is not asked for.
QString tls_problem(const BrokerAddress &broker);

// Where a site takes its now-playing from (FOLLOW): the studio's topic on a
// broker, and how long after the studio goes offline the site's idle text
// is sent (idle-after=SECONDS; 0: never).
struct FollowSource {
    BrokerAddress broker;
    int idleAfterMs = 0;
    QString shown; // the URL as it may be shown: no part of its password
    QString error; // why it cannot be used; empty when it can
};
FollowSource follow_source(const QString &value, const QString &folder = QString());

// The destinations the settings name, in order. A file: or dls:
// destination cannot be used when its file is one of the station's `inputs`
// (station_inputs: it would replace the station's settings or document) or
// the file of an earlier destination (each would overwrite the other's
// text); nor can a serial destination on an earlier one's port. (One of
// the pass's own files may be a destination's: its text then replaces the
// pass's there.)
std::vector<Destination> destinations_of(const std::vector<SendSetting> &settings,
                                         const QString &folder = QString(),
                                         const QStringList &inputs = QStringList());

// Marks as unusable each MQTT destination of a site that publishes to the
// topic the site follows (`source`), on the same broker: it would replace
// the studio's text with the site's own for every site, and its will would
// tell them the studio went offline when this site stops.
void refuse_followed_topic(std::vector<Destination> &destinations, const FollowSource &source);

// The URL as it may be shown and logged, by shown_address's rule (no
// password, no secret query value or path segment). A URL that cannot be
// used is shown as its scheme and host alone (a "#" or "@" in a password
// moves the parts of such a URL about).
QString shown_url(const Destination &destination);

// Whether the destination writes a file (file: and dls:), its `path`.
bool writes_a_file(const Destination &d);

// What to say of a password that makes a URL unusable.
extern const char *const passwordHint;
