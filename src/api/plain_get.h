#pragma once

// A plain GET of a full address whose body is not JSON (the candidate spreadsheet).
//
// Unlike Http it sends no header of its own: no "Content-Type" and never the access
// token, whatever the host. It shows no message; the caller decides what a failure
// means. Redirects are followed, at most 5, never from https to http. The request
// limit of the API client applies (ApiConfig::requestTimeout, 60 s), covering the
// whole reply.
//
// `done` runs on the UI thread exactly once, after the call has returned, unless
// `receiver` has been destroyed by then (nullptr: always).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct PlainReply {
    int status = 0;
    QByteArray body;
};

struct PlainResult {
    std::optional<PlainReply> reply; // a response came, whatever its status
    QString error;                   // why none came: transport failure, time limit, bad address
};

class PlainGet
{
public:
    static constexpr int maxRedirects = 5;

    static void get(const QString &address, QObject *receiver, std::function<void(PlainResult)> done);
};
