// SPDX-License-Identifier: MIT
#pragma once

#include "settings.h"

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
    WebHook,   // http://... or https://...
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
    bool awaitsReply;    // whether the encoder answers each command with a line
    const char *done;    // replies that mean done, separated by blanks
    const char *refused; // replies that mean refused, separated by blanks
};
extern const std::array<RdsDialect, 3> rdsDialects;

struct Destination {
    QString tag; // "SEND1" .. "SEND9"
    QUrl url;    // as written, password included
    DestinationKind kind = DestinationKind::WebHook;
    DestinationText text = DestinationText::Meta;
    QTextCodec *charset = nullptr; // what the text is sent in
    bool charsetNamed = false;     // charset= was given (Icecast then names it in the request)
    const RdsDialect *dialect = nullptr; // RDS encoders only
    int timeoutMs = 2000;                // for connecting, and again for each reply
    int everyMs = 0;                     // above 0: the last text is sent again this often
    bool rtPlus = false;                 // RDS encoders: RT+ tags for artist and title as well
    int streamId = 0;                    // Shoutcast version 2's sid; 0 for version 1
    QString error;                       // why the URL cannot be used; empty when it can
};

// The destination a "SENDn" value describes. White space around the URL is
// ignored. An unusable URL gives a destination with `error` set, so that it
// can be reported rather than silently dropped.
Destination parse_destination(const QString &tag, const QString &value);

// The destinations the settings name, in order.
std::vector<Destination> destinations_of(const std::vector<SendSetting> &settings);

// The URL as it may be shown and logged: never with its password.
QString shown_url(const Destination &destination);
